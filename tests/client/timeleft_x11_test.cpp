// What the customer sees on a real X server (Xvfb, with icewm and with no window manager at
// all): the corner window of a station in use, and the counter's messages over the lock
// screen. The station program runs with --dry-run on 127.0.0.2, its clock
// moved by libfaketime, commanded by datagrams from 127.0.0.1, while a probe client of the
// test plays the customer's program and types and clicks through XTEST.

#include "common/ports.h"
#include "support/fakeclock.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/x11probe.h"
#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Manager = XvfbDisplay::WindowManager;

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
const QString TITLE = u"Time left"_s;
constexpr int START_WAIT_MS = 20000;
constexpr int WAIT_MS = 5000;
constexpr xcb_keysym_t KEY_A = 'a';
const QRgb NORMAL_BACKGROUND = qRgb(0x0b, 0x1a, 0x2e);
const QRgb WARNING_BACKGROUND = qRgb(0x8f, 0x1d, 0x14);
// A window's background shows in far more pixels than its border or text would.
constexpr int BACKGROUND_PIXELS = 200;

int pixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return count;
}

class TimeLeftX11Test : public ::testing::TestWithParam<Manager>
{
protected:
    void SetUp() override
    {
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_TRUE(m_home.isValid());
        m_display = std::make_unique<XvfbDisplay>(GetParam());
        ASSERT_TRUE(m_display->isRunning());
        if (GetParam() != Manager::None) {
            ASSERT_TRUE(m_display->hasWindowManager());
        }
        m_probe = std::make_unique<X11Probe>(m_display->name());
        ASSERT_TRUE(m_probe->isConnected());
        X11Probe::WindowOptions options;
        options.title = u"Notepad"_s;
        options.geometry = QRect(80, 80, 500, 400);
        m_notepad = m_probe->createWindow(options);
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));

        QProcessEnvironment env = m_display->environment();
        const QProcessEnvironment clockEnv = m_clock.environment(u"UTC"_s);
        for (const QString &key : clockEnv.keys())
            env.insert(key, clockEnv.value(key));
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.insert(u"KUV_REGISTRY"_s, m_home.filePath(u"registry.reg"_s));
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()}, env);
        ASSERT_TRUE(m_client->started());
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] {
                send("PROGLISTRUNNING");
                return ProgramProcess::waitUntil([&] { return m_server.hasPendingDatagrams(); }, 200);
            },
            START_WAIT_MS))
            << m_client->standardError().toStdString();
    }

    void send(const QByteArray &datagram)
    {
        ASSERT_EQ(m_server.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    // The corner window, once it is on the screen.
    xcb_window_t timeLeftWindow()
    {
        xcb_window_t window = XCB_WINDOW_NONE;
        ProgramProcess::waitUntil(
            [&] {
                window = m_probe->windowsNamed(TITLE).value(0, XCB_WINDOW_NONE);
                return window != XCB_WINDOW_NONE && m_probe->isViewable(window);
            },
            WAIT_MS);
        return window;
    }

    bool shown()
    {
        const xcb_window_t window = m_probe->windowsNamed(TITLE).value(0, XCB_WINDOW_NONE);
        return window != XCB_WINDOW_NONE && m_probe->isViewable(window);
    }

    QImage pictureOf(xcb_window_t window) { return m_probe->screenshot().copy(m_probe->geometry(window)); }

    bool keyReachesNotepad()
    {
        m_probe->takeEvents();
        m_probe->pressKey(KEY_A);
        return m_probe->received(XCB_KEY_PRESS, m_notepad);
    }

    bool logged(const QString &line) { return m_client->waitForStderr(line, WAIT_MS); }

    const QDateTime m_start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    FakeClock m_clock{m_start};
    QTemporaryDir m_home;
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<X11Probe> m_probe;
    xcb_window_t m_notepad = XCB_WINDOW_NONE;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_client;
};

TEST_P(TimeLeftX11Test, ShowsTheTimeWarnsAndNeverTakesTheKeyboard)
{
    send("START7");
    ASSERT_TRUE(logged(u"window: Time left 0:07"_s)) << m_client->standardError().toStdString();
    const xcb_window_t window = timeLeftWindow();
    ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE));
    // In the top right corner, above the customer's window.
    const QRect corner = m_probe->geometry(window);
    EXPECT_GT(corner.left(), XvfbDisplay::WIDTH / 2);
    EXPECT_LT(corner.top(), XvfbDisplay::HEIGHT / 4);
    EXPECT_EQ(m_probe->topmostViewable(), m_probe->topLevelOf(window));
    EXPECT_GT(pixelsOf(pictureOf(window), NORMAL_BACKGROUND), BACKGROUND_PIXELS);

    // The customer works in their own window; the corner window leaves the keyboard there.
    ASSERT_TRUE(m_probe->focus(m_notepad));
    EXPECT_TRUE(keyReachesNotepad());

    // Folding is a click on its own button, and the keyboard stays where it was.
    const QRect unfolded = m_probe->geometry(window);
    m_probe->click(QPoint(unfolded.right() - 14, unfolded.top() + 14));
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return m_probe->geometry(window).height() < unfolded.height(); }, WAIT_MS));
    EXPECT_TRUE(keyReachesNotepad());

    m_clock.moveTo(m_start.addSecs(2 * 60 + 30));
    ASSERT_TRUE(logged(u"warning: 5 minutes left"_s)) << m_client->standardError().toStdString();
    EXPECT_TRUE(logged(u"window: Time left 0:05"_s));
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return pixelsOf(pictureOf(window), WARNING_BACKGROUND) > BACKGROUND_PIXELS; }, WAIT_MS));
    EXPECT_TRUE(keyReachesNotepad());

    m_clock.moveTo(m_start.addSecs(6 * 60 + 30));
    ASSERT_TRUE(logged(u"warning: 1 minute left"_s)) << m_client->standardError().toStdString();
    EXPECT_TRUE(keyReachesNotepad());
    EXPECT_TRUE(shown());

    // The lock comes up: the corner window is gone with the usage.
    send("LOGINENABLE");
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return !shown(); }, WAIT_MS));
    EXPECT_FALSE(m_probe->isViewable(window));
}

// The counter's messages stand above the lock screen, stack, and go with their OK buttons,
// after which the lock is on top again.
TEST_P(TimeLeftX11Test, MessagesFromTheCounterStandAboveTheLockAndStack)
{
    const auto lockOnTop = [&] {
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        return lock != XCB_WINDOW_NONE && m_probe->topmostViewable() == lock;
    };
    ASSERT_TRUE(ProgramProcess::waitUntil(lockOnTop, START_WAIT_MS));
    const QString title = u"Message from the counter"_s;
    xcb_window_t box = XCB_WINDOW_NONE;
    const auto boxOnTop = [&] {
        box = m_probe->windowsNamed(title).value(0, XCB_WINDOW_NONE);
        return box != XCB_WINDOW_NONE && m_probe->isViewable(box)
            && m_probe->topmostViewable() == m_probe->topLevelOf(box);
    };

    send("MESSAGEmaria,Your friend is waiting at the counter");
    ASSERT_TRUE(ProgramProcess::waitUntil(boxOnTop, WAIT_MS)) << m_client->standardError().toStdString();
    const QRect one = m_probe->geometry(box);
    send("MESSAGEmaria,<b>Free coffee</b> until 5");
    ASSERT_TRUE(logged(u"<b>Free coffee</b> until 5"_s));
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return boxOnTop() && m_probe->geometry(box).height() > one.height(); }, WAIT_MS));
    // It stays there: the lock window does not come over it again.
    QTest::qWait(1000);
    EXPECT_TRUE(boxOnTop());

    // Each message has its OK at its own bottom right; the newest stands last.
    for (int left = 2; left > 0; --left) {
        const QRect shown = m_probe->geometry(box);
        m_probe->click(QPoint(shown.right() - 50, shown.bottom() - 34));
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] { return left == 1 ? !m_probe->isViewable(box) : m_probe->geometry(box).height() < shown.height(); },
            WAIT_MS))
            << left;
    }
    EXPECT_TRUE(ProgramProcess::waitUntil(lockOnTop, WAIT_MS));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TimeLeftX11Test, ::testing::Values(Manager::None, Manager::Icewm),
                         [](const ::testing::TestParamInfo<Manager> &info) {
                             return std::string(XvfbDisplay::managerName(info.param));
                         });

// The picture of the corner window in the documentation, taken from the running program.
TEST(TimeLeftX11Screenshot, CornerWindowOverACustomersWindow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    X11Probe probe(display.name());
    X11Probe::WindowOptions options;
    options.title = u"Browser"_s;
    options.geometry = QRect(0, 0, XvfbDisplay::WIDTH, XvfbDisplay::HEIGHT);
    probe.createWindow(options);
    QUdpSocket server;
    ASSERT_TRUE(bindAsServerCommandPort(server, SERVER));
    QProcessEnvironment env = display.environment();
    env.insert(u"KUV_REGISTRY"_s, home.filePath(u"registry.reg"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    ProgramProcess client(u"client/client"_s,
                          {u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, home.path()}, env);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] {
            server.writeDatagram("START95", STATION, port(PortId::ClientCommand));
            return client.waitForStderr(u"window: Time left 1:35"_s, 300);
        },
        START_WAIT_MS))
        << client.standardError().toStdString();
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] {
            window = probe.windowsNamed(TITLE).value(0, XCB_WINDOW_NONE);
            return window != XCB_WINDOW_NONE && probe.isViewable(window);
        },
        WAIT_MS));
    QTest::qWait(500);
    const QRect screen(0, 0, XvfbDisplay::WIDTH, XvfbDisplay::HEIGHT);
    const QRect around = probe.geometry(window).adjusted(-24, -8, 8, 24) & screen;
    const QString out = QDir(builtProgram(u"docs"_s)).absolutePath();
    ASSERT_TRUE(QDir().mkpath(out));
    EXPECT_TRUE(probe.screenshot().copy(around).save(out + u"/time-left.png"_s));

    // And two messages from the counter, stacked.
    server.writeDatagram("MESSAGEmaria,Your friend is waiting at the counter.", STATION, port(PortId::ClientCommand));
    server.writeDatagram("MESSAGEmaria,Free coffee with every hour until 5 pm!", STATION, port(PortId::ClientCommand));
    ASSERT_TRUE(client.waitForStderr(u"Free coffee with every hour"_s, WAIT_MS));
    xcb_window_t messages = XCB_WINDOW_NONE;
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] {
            messages = probe.windowsNamed(u"Message from the counter"_s).value(0, XCB_WINDOW_NONE);
            return messages != XCB_WINDOW_NONE && probe.isViewable(messages);
        },
        WAIT_MS));
    QTest::qWait(500);
    const QRect messageArea = probe.geometry(messages).adjusted(-16, -16, 16, 16) & screen;
    EXPECT_TRUE(probe.screenshot().copy(messageArea).save(out + u"/counter-message.png"_s));
}

} // namespace
