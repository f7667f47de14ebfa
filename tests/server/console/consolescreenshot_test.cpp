// The console of a small café as an administrator sees it after logging in: the station
// grid with stations in use and free, and the tabs of the administrator's guide. With
// KUV_SCREENSHOT_DIR set, the pictures are saved there (docs/console-*.png are made so).

#include "support/manualclock.h"
#include "server/console/frmmain.h"
#include "support/recordingprompter.h"
#include "server/console/serverstartup.h"
#include "server/core/db/sqlrunner.h"
#include "server/console/frmlogin.h"
#include "support/environmentguard.h"
#include "support/loopbackserver.h"
#include "support/portoffset.h"
#include "support/tempcafe.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QApplication>
#include <QStatusBar>

#include <optional>

#include <gtest/gtest.h>

#include <set>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// The screen of a café's counter computer.
constexpr int WIDTH = 1366;
constexpr int HEIGHT = 768;

// A picture with more than a handful of colours holds drawn text and grid lines, not an
// empty window.
int colourCount(const QImage &image)
{
    // Taking every third pixel both ways keeps the count quick: a 1366 by 768 picture gives 456
    // times 256 samples. Thin lines can fall between samples, so the number is a lower bound. A
    // null image has no width and gives 0, which fails the callers' test for more than 8.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

void saveForDocs(const QImage &image, const QString &name)
{
    // An unset variable and an empty one both mean that no file is written. The folder has to
    // exist already, since QImage::save makes no directories; a failed save fails the test but
    // lets it go on to the next picture.
    const QString folder = qEnvironmentVariable("KUV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        EXPECT_TRUE(image.save(folder + u'/' + name)) << name.toStdString();
}

} // namespace

// The counter computer's console of a small café, logged in as the administrator: two
// stations free, three in use.
class ConsoleScreenshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        autostart.emplace("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData());
        QUdpSocket commandPort;
        ASSERT_TRUE(bindAsServerCommandPort(commandPort, QHostAddress(LOOPBACK_SERVER_IP)));
        commandPort.close();
        keepServerOnLoopback(cafe.folder());
        struct Station {
            const char *pcNo;
            const char *ip;
            const char *start; // empty: free
            double setMin;
            double used;
            const char *member;
            double flag;
        };
        for (const Station &s : {Station{"PC01", "127.0.0.2", "2026-12-13 14:05:00", 120, 75, "Anonymous", 0},
                                 Station{"PC02", "127.0.0.3", "2026-12-13 15:02:00", 999999, 18, "maria", 1},
                                 Station{"PC03", "127.0.0.4", "", 0, 0, "", 0},
                                 Station{"PC04", "127.0.0.5", "2026-12-13 13:40:00", 9999, 100, "Anonymous", 0},
                                 Station{"PC05", "127.0.0.6", "", 0, 0, "", 0}}) {
            QString error;
            const bool inUse = *s.start != '\0';
            ASSERT_TRUE(succeeded(runStatement(cafe.db(),
                                               u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, "
                                               "RATEPERHOUR, MEMBERFLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 20, ?)"_s,
                                               {QLatin1String(s.pcNo), QLatin1String(s.ip),
                                                inUse ? QVariant(QLatin1String(s.start)) : QVariant(),
                                                s.setMin, s.used, s.setMin - s.used, QLatin1String(s.member),
                                                inUse ? u"STARTED"_s : u"STOP"_s, s.flag}), &error))
                << error.toStdString();
        }
        startup.emplace(ServerOptions{cafe.folder(), DisplayMode::Windows}, ProgramVersion{2, 1, 7},
                        prompter, clock);
        ASSERT_FALSE(startup->run().has_value()) << prompter.texts().join(u'|').toStdString();
    }

    // Logs the administrator in; the console it shows, or null.
    frmMain *logIn()
    {
        frmlogin *login = startup->loginWindow();
        login->findChild<QLineEdit *>(u"txtUserName"_s)->setText(u"admin"_s);
        auto *password = login->findChild<QLineEdit *>(u"txtPassword"_s);
        password->setText(TempCafe::ADMIN_PASSWORD);
        QSignalSpy attempted(login, &frmlogin::loginAttempted);
        QTest::keyClick(password, Qt::Key_Return);
        if (!attempted.wait(10000) || !startup->console()->isVisible())
            return nullptr;
        return startup->console();
    }

    QTemporaryDir configHome;
    std::optional<EnvironmentGuard> autostart;
    TempCafe cafe;
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(15, 20, 0))};
    RecordingPrompter prompter;
    std::optional<ServerStartup> startup;
};

TEST_F(ConsoleScreenshot, AdministratorSeesTheStationsAndEveryTab)
{
    frmlogin *login = startup->loginWindow();
    const QImage loginPicture = login->grab().toImage();
    EXPECT_GT(colourCount(loginPicture), 8);
    saveForDocs(loginPicture, u"console-login.png"_s);

    frmMain *console = logIn();
    ASSERT_NE(console, nullptr);
    console->resize(WIDTH, HEIGHT);

    auto *grid = console->findChild<QTableView *>(u"grdPCLoginGrid"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->model(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    auto *tabs = console->findChild<QTabWidget *>(u"SSTab1"_s);
    ASSERT_NE(tabs, nullptr);
    const std::pair<ConsoleTab, QString> pictures[] = {
        {ConsoleTab::ClientLogin, u"console-stations.png"_s},
        {ConsoleTab::Administration, u"console-administration.png"_s},
        {ConsoleTab::Reports, u"console-reports.png"_s},
        {ConsoleTab::Members, u"console-members.png"_s},
        {ConsoleTab::ClientUtilities, u"console-utilities.png"_s},
    };
    for (const auto &[tab, name] : pictures) {
        tabs->setCurrentIndex(int(tab));
        const QImage picture = console->grab().toImage();
        EXPECT_GT(colourCount(picture), 8) << name.toStdString();
        saveForDocs(picture, name);
    }
}


// A 1366x768 screen with a 26-pixel panel leaves 742 pixels: the console, its Close button
// and its status bar lie inside them at first start and after a place left on a taller
// screen. (The picture of it comes from the console on a real X server with a panel:
// tests/e2e/console_screen_x11_test.cpp.)
TEST_F(ConsoleScreenshot, TheConsoleFitsA1366x768ScreenUnderAPanel)
{
    const QRect available(0, 26, WIDTH, HEIGHT - 26);
    frmMain *console = logIn();
    ASSERT_NE(console, nullptr);
    const auto text = [](const QRect &r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored place" : "first start");
        if (stored) {
            console->hide(); // which stores its place; this one is a taller screen's
            startup->context().registry->fSaveString(ctlReg::HKEY_LOCAL_MACHINE, u"Software\\ZOPServer"_s,
                                                     u"ConsoleGeometry"_s, u"40,30,1100,778"_s);
        }
        console->placeWithin(available);
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
        QApplication::processEvents();
        console->statusBar()->showMessage(u"Wait starting computer ..... 127.0.0.4"_s);

        EXPECT_TRUE(available.contains(console->frameGeometry())) << text(console->frameGeometry());
        for (const char *name : {"cmdClose", "cmdhelp", "myStatusbar"}) {
            auto *widget = console->findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(widget, nullptr) << name;
            EXPECT_TRUE(widget->isVisible()) << name;
            const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            EXPECT_TRUE(available.contains(onScreen)) << name << " " << text(onScreen);
        }
    }
}
