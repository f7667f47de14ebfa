// The console on a counter computer's 1366x768 screen under a 26-pixel panel, on a real X
// server (Xvfb) with a window manager (openbox) that keeps windows out of the panel's strip:
// at first start and at a place stored on a taller screen, the console's Close button and its
// status bar lie whole inside the screen's free area. The console runs in a child process of
// this test on that X server (the tests themselves run offscreen); with KUV_SCREENSHOT_DIR set
// the child saves the screen as console-1366x768.png.

#include "server/console/frmlogin.h"
#include "server/console/frmmain.h"
#include "server/console/serverstartup.h"
#include "server/core/db/serverregistry.h"
#include "server/core/db/sqlrunner.h"
#include "support/environmentguard.h"
#include "support/loopbackserver.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "support/tempcafe.h"
#include "support/x11probe.h"
#include "support/xvfbdisplay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

constexpr int WIDTH = 1366;
constexpr int HEIGHT = 768;
constexpr int PANEL_HEIGHT = 26;
const QRect FREE_AREA(0, PANEL_HEIGHT, WIDTH, HEIGHT - PANEL_HEIGHT);
constexpr int WAIT_MS = 20000;
constexpr int CHILD_WAIT_MS = 180000;
const char *const CHILD_TEST = "ConsoleOnAScreenWithAPanel.DISABLED_InTheChildOnTheXServer";

std::string text(const QRect &r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The 32-bit values of a window's property.
QList<quint32> cardinals(const X11Probe &probe, xcb_window_t window, const char *name)
{
    xcb_connection_t *c = probe.connection();
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, probe.atom(name), XCB_ATOM_CARDINAL, 0, 64), nullptr);
    QList<quint32> values;
    if (p && p->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(p));
        for (int i = 0; i < xcb_get_property_value_length(p) / 4; ++i)
            values.append(data[i]);
    }
    std::free(p);
    return values;
}

// A panel along the top edge as a desktop's task bar is: a dock window that reserves its strip.
void showTopPanel(X11Probe &probe)
{
    X11Probe::WindowOptions dock;
    dock.title = u"Panel"_s;
    dock.type = "_NET_WM_WINDOW_TYPE_DOCK";
    dock.geometry = QRect(0, 0, WIDTH, PANEL_HEIGHT);
    dock.deleteProtocol = false;
    const xcb_window_t panel = probe.createWindow(dock);
    const quint32 strut[4] = {0, 0, PANEL_HEIGHT, 0};
    const quint32 partial[12] = {0, 0, PANEL_HEIGHT, 0, 0, 0, 0, 0, 0, WIDTH - 1, 0, 0};
    xcb_change_property(probe.connection(), XCB_PROP_MODE_REPLACE, panel, probe.atom("_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_change_property(probe.connection(), XCB_PROP_MODE_REPLACE, panel, probe.atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, partial);
    // The window manager placed it where it puts new windows; a panel asks for its edge.
    const uint32_t topLeft[2] = {0, 0};
    xcb_configure_window(probe.connection(), panel, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, topLeft);
    xcb_flush(probe.connection());
}

// Logs the administrator in through the login window; false when the console did not show.
bool logIn(ServerStartup &startup)
{
    frmlogin *login = startup.loginWindow();
    login->findChild<QLineEdit *>(u"txtUserName"_s)->setText(u"admin"_s);
    auto *password = login->findChild<QLineEdit *>(u"txtPassword"_s);
    password->setText(TempCafe::ADMIN_PASSWORD);
    QSignalSpy attempted(login, &frmlogin::loginAttempted);
    QTest::keyClick(password, Qt::Key_Return);
    return attempted.wait(WAIT_MS) && QTest::qWaitForWindowExposed(startup.console(), WAIT_MS);
}

// The console's frame as the window system has it now (a widget's may be older).
QRect frameOf(frmMain &console)
{
    return console.windowHandle()->frameGeometry();
}

// Whether the window manager has framed and placed the console, and left it there.
bool placedByTheWindowManager(frmMain &console)
{
    QRect last;
    int steady = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = frameOf(console);
            steady = now == last && now != console.windowHandle()->geometry() ? steady + 1 : 0;
            last = now;
            return steady >= 5;
        },
        WAIT_MS);
}

// The widget lies whole inside the free area, and nothing of its window covers any of it.
void expectWholeInTheFreeArea(QWidget *widget, const char *name)
{
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_TRUE(widget->isVisible()) << name;
    const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    EXPECT_TRUE(FREE_AREA.contains(onScreen)) << name << " " << text(onScreen);
    EXPECT_EQ(widget->visibleRegion(), QRegion(widget->rect())) << name;
}

} // namespace

TEST(ConsoleOnAScreenWithAPanel, TheCloseButtonAndTheStatusBarAreOnTheScreen)
{
    for (const char *program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    }
    XvfbDisplay display(XvfbDisplay::WindowManager::Openbox, WIDTH, HEIGHT);
    ASSERT_TRUE(display.isRunning());
    ASSERT_TRUE(display.hasWindowManager());
    X11Probe probe(display.name());
    ASSERT_TRUE(probe.isConnected());
    showTopPanel(probe);
    const QList<quint32> freeArea{0, PANEL_HEIGHT, WIDTH, HEIGHT - PANEL_HEIGHT};
    // One area per desktop; the first is the one shown.
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return cardinals(probe, probe.root(), "_NET_WORKAREA").mid(0, 4) == freeArea; }, WAIT_MS))
        << cardinals(probe, probe.root(), "_NET_WORKAREA").size();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment onDisplay = display.environment();
    for (const QString &key : onDisplay.keys())
        env.insert(key, onDisplay.value(key));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter="_s + QLatin1String(CHILD_TEST), u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(child.waitForFinished(CHILD_WAIT_MS));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

// Run by the test above, on its X server.
TEST(ConsoleOnAScreenWithAPanel, DISABLED_InTheChildOnTheXServer)
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        GTEST_SKIP() << "runs as the child of TheCloseButtonAndTheStatusBarAreOnTheScreen";
    QTemporaryDir configHome;
    EnvironmentGuard autostart("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData());
    TempCafe cafe;
    keepServerOnLoopback(cafe.folder());
    // An evening's stations: in use, a member's open time, free, ending soon, time's up.
    const struct {
        const char *pcNo, *start, *status, *member;
        double setMin, used;
    } stations[] = {
        {"PC01", "2026-12-13 14:05:00", "STARTED", "Anonymous", 120, 75},
        {"PC02", "2026-12-13 15:02:00", "STARTED", "maria", 999999, 18},
        {"PC03", "", "STOP", "", 0, 0},
        {"PC04", "2026-12-13 14:23:00", "STARTED", "Anonymous", 60, 57},
        {"PC05", "2026-12-13 13:20:00", "TIME'S UP", "Anonymous", 60, 60},
    };
    for (const auto &s : stations) {
        const bool inUse = *s.start != '\0';
        ASSERT_TRUE(runStatement(cafe.db(),
                                 u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, "
                                 "RATEPERHOUR, MEMBERFLAG) VALUES (?, '127.0.0.2', ?, ?, ?, ?, ?, ?, 20, ?)"_s,
                                 {QLatin1String(s.pcNo), inUse ? QVariant(QLatin1String(s.start)) : QVariant(),
                                  s.setMin, s.used, s.setMin - s.used, QLatin1String(s.member),
                                  QString::fromUtf8(s.status), QLatin1String(s.member) == u"maria"_s ? 1 : 0}));
    }
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(15, 20, 0))};
    RecordingPrompter prompter;
    ServerStartup startup(ServerOptions{cafe.folder(), DisplayMode::Windows}, ProgramVersion{2, 1, 7}, prompter,
                          clock);
    ASSERT_FALSE(startup.run().has_value()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), FREE_AREA)
        << text(QGuiApplication::primaryScreen()->availableGeometry());

    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a place stored on a taller screen" : "first start");
        if (stored) {
            QTest::mouseClick(startup.console()->findChild<QPushButton *>(u"cmdLogout"_s), Qt::LeftButton);
            ServerRegistry::write(*startup.context().registry, u"ConsoleGeometry"_s, u"40,30,1100,778"_s);
        }
        ASSERT_TRUE(logIn(startup));
        frmMain *console = startup.console();
        ASSERT_TRUE(placedByTheWindowManager(*console))
            << "frame " << text(frameOf(*console)) << ", window " << text(console->geometry());
        console->statusBar()->showMessage(u"Wait starting computer ..... 127.0.0.4"_s);
        QApplication::processEvents();

        EXPECT_TRUE(FREE_AREA.contains(frameOf(*console))) << text(frameOf(*console));
        expectWholeInTheFreeArea(console->findChild<QWidget *>(u"cmdClose"_s), "cmdClose");
        expectWholeInTheFreeArea(console->statusBar(), "myStatusbar");
        EXPECT_EQ(console->statusBar()->objectName(), u"myStatusbar"_s);

        const QString folder = qEnvironmentVariable("KUV_SCREENSHOT_DIR");
        if (!folder.isEmpty() && !stored)
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + u"/console-1366x768.png"_s));
    }
}
