// The station program on a real X server (Xvfb, 1024x768), as a customer meets it: started
// with --dry-run on 127.0.0.2 and commanded by datagrams from 127.0.0.1, while a probe
// client of the test plays the customer's other programs and types and clicks through
// XTEST.

#include "client/customerprograms.h"
#include "client/shell/x11inputgrab.h"
#include "common/ctlreg.h"
#include "common/ports.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/stationreports.h"
#include "support/x11probe.h"
#include "support/x11screensize.h"
#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QNetworkDatagram>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using Manager = XvfbDisplay::WindowManager;

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
// Both are upper limits, not fixed delays: the long one covers the program's launch up to its
// first lock, the short one a single reaction of a running station.
constexpr int START_WAIT_MS = 20000;
constexpr int WAIT_MS = 5000;
// The keysym of a Latin-1 character equals its character code, so 'a' can be used directly. Return
// has no such code and needs its number from the 0xff00 range.
constexpr xcb_keysym_t KEY_A = 'a';
constexpr xcb_keysym_t KEY_RETURN = 0xff0d;

// Where the member user name box sits on a 1024x768 lock screen (the login frame stands
// 56 pixels from the right edge, in the middle of the height).
const QRect USER_NAME_BOX(738, 301, 262, 32);

// Typed text changes far more of a box than its blinking cursor does.
constexpr int TYPED_TEXT_PIXELS = 60;

// Counts the positions whose colour differs, within the area both pictures share. A difference in
// size adds nothing to the count, so callers pass crops of the same rectangle.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

// A background picture as a café would put beside the station program.
void paintCafeBackground(const QString &path)
{
    QImage picture(XvfbDisplay::WIDTH, XvfbDisplay::HEIGHT, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, picture.width(), picture.height());
    sky.setColorAt(0.0, QColor(0x16, 0x3a, 0x63));
    sky.setColorAt(0.55, QColor(0x0c, 0x1f, 0x3b));
    sky.setColorAt(1.0, QColor(0x06, 0x0e, 0x1c));
    // A new QImage holds uninitialised pixels. This fill covers all of them before the translucent
    // lights are blended on top.
    p.fillRect(picture.rect(), sky);
    // Soft lights, as through a café window at night.
    const struct { int x, y, r; QColor c; } lights[] = {
        {150, 640, 220, QColor(0xf1, 0xc7, 0x5b, 70)}, {420, 120, 160, QColor(0x4d, 0x95, 0xdc, 60)},
        {60, 260, 110, QColor(0xff, 0x8a, 0x5b, 50)},  {640, 700, 180, QColor(0x4d, 0xdc, 0xc0, 40)},
        {300, 420, 90, QColor(0xf1, 0xc7, 0x5b, 45)},  {960, 80, 200, QColor(0x7a, 0x5b, 0xf1, 45)},
    };
    // With the painter's default pen each light would get a hard outline.
    p.setPen(Qt::NoPen);
    for (const auto &light : lights) {
        QRadialGradient glow(light.x, light.y, light.r);
        glow.setColorAt(0.0, light.c);
        // The outer stop keeps the light's colour and drops only the alpha, so the glow is gone
        // where the ellipse ends. The first light goes from alpha 70 at (150, 640) to 0 at 220
        // pixels from there.
        glow.setColorAt(1.0, QColor(light.c.red(), light.c.green(), light.c.blue(), 0));
        p.setBrush(glow);
        p.drawEllipse(QPoint(light.x, light.y), light.r, light.r);
    }
    // The café's name and what it offers.
    p.setPen(QColor(0xf1, 0xc7, 0x5b));
    p.setFont(QFont(u"Nimbus Sans"_s, 64, QFont::Bold));
    // The text rectangles stay in the left part of the picture, ending at x = 528 at the latest
    // (58 + 470), clear of the user name box that starts at 738.
    p.drawText(QRect(56, 190, 440, 90), Qt::AlignLeft | Qt::AlignVCenter, u"KUV"_s);
    p.setPen(QColor(0xf4, 0xf7, 0xfb));
    p.setFont(QFont(u"Nimbus Sans"_s, 34, QFont::Bold));
    p.drawText(QRect(58, 276, 440, 56), Qt::AlignLeft | Qt::AlignVCenter, u"Internet Café"_s);
    p.fillRect(QRect(60, 342, 120, 4), QColor(0xf1, 0xc7, 0x5b));
    p.setFont(QFont(u"Nimbus Sans"_s, 16));
    p.setPen(QColor(0xc9, 0xd6, 0xe6));
    p.drawText(QRect(58, 364, 440, 80), Qt::AlignLeft | Qt::TextWordWrap,
               u"Fast internet · Gaming · Printing\nPay only for the minutes you use."_s);
    QFont small(u"Nimbus Sans"_s, 12);
    p.setFont(small);
    p.setPen(QColor(0x8f, 0xa3, 0xbd));
    p.drawText(QRect(58, 700, 470, 30), Qt::AlignLeft,
               u"Ask at the counter to start this station, or log in as a member."_s);
    // The painter is still active on the picture until it is ended, so this comes before the
    // picture is saved.
    p.end();
    picture.save(path, "JPG", 92);
}

// Gives each test its own X server, home folder, probe, command socket and station process, so no
// lock state or window carries over. The parameter selects the window manager, or none. A test
// body begins with the station locked and answering commands.
class ClientX11Test : public ::testing::TestWithParam<Manager>
{
protected:
    // The order matters: the background must lie in the home folder, and the two customer windows
    // must be open, before the station starts. The first lock therefore has to cover windows that
    // were there before it.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        paintCafeBackground(m_home.filePath(u"bg.jpg"_s));
        m_display = std::make_unique<XvfbDisplay>(GetParam());
        ASSERT_TRUE(m_display->isRunning());
        if (GetParam() != Manager::None) {
            ASSERT_TRUE(m_display->hasWindowManager());
        }
        m_probe = std::make_unique<X11Probe>(m_display->name());
        ASSERT_TRUE(m_probe->isConnected());
        // The second title begins with the first one, so a command that names "Notepad" shows
        // whether titles are compared whole or only by their beginning. The two windows also
        // overlap.
        m_notepad = programWindow(u"Notepad"_s, QRect(80, 80, 400, 300));
        m_notepad2 = programWindow(u"Notepad 2"_s, QRect(300, 200, 400, 300));
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));

        // This environment leads the station to the test's own X server. Moving XDG_CONFIG_HOME
        // into the temporary folder keeps the settings of the user who runs the tests out of it.
        QProcessEnvironment env = m_display->environment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()}, env);
        ASSERT_TRUE(m_client->started());
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, START_WAIT_MS))
            << m_client->standardError().toStdString();
        // A visible lock does not prove that the station is listening yet, and a datagram sent too
        // early would be lost without notice. One complete question and answer settles that before
        // the test body sends commands.
        ASSERT_TRUE(runningPrograms().has_value()) << m_client->standardError().toStdString();
    }

    xcb_window_t programWindow(const QString &title, QRect geometry)
    {
        X11Probe::WindowOptions options;
        options.title = title;
        options.geometry = geometry;
        return m_probe->createWindow(options);
    }

    // The lock window covers the screen, is on top and holds the keyboard.
    bool isLocked()
    {
        // X lets one client at a time hold the keyboard, so a refused grab shows that another
        // client has it, but not which one. The checks on the covering window tie the result to
        // the lock.
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        return lock != XCB_WINDOW_NONE && m_probe->topmostViewable() == lock
            && m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    bool isOpen()
    {
        // Stricter than the opposite of isLocked(): with the covering window gone but the keyboard
        // still held, the station counts as neither locked nor open.
        return m_probe->screenCoveringWindow() == XCB_WINDOW_NONE
            && m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_SUCCESS;
    }

    void send(const QByteArray &datagram)
    {
        // The size shows only that the whole datagram was handed to the socket; UDP does not
        // report arrival. A failed assertion leaves this helper, not the test that called it.
        ASSERT_EQ(m_server.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    std::optional<QByteArray> runningPrograms()
    {
        // Answers left over from earlier requests are thrown away first, otherwise one of them
        // could be taken for the answer to this request.
        while (m_server.hasPendingDatagrams())
            m_server.receiveDatagram();
        send("PROGLISTRUNNING");
        return nextStationAnswer(m_server, WAIT_MS);
    }

    // Sends a command and waits until the station has carried it out (it answers the
    // PROGLISTRUNNING that follows only after).
    void command(const QByteArray &datagram)
    {
        // The answer vouches for the station's own work only. What follows in the X server or the
        // window manager may take longer, so the tests still poll for the visible result.
        send(datagram);
        ASSERT_TRUE(runningPrograms().has_value());
    }

    bool keyReaches(xcb_window_t window)
    {
        // Old events are dropped so that an earlier key press cannot count. The result is false
        // both when the window cannot get the focus and when the key does not arrive, so a false
        // result does not tell which of the two happened.
        m_probe->takeEvents();
        if (!m_probe->focus(window))
            return false;
        m_probe->pressKey(KEY_A);
        return m_probe->received(XCB_KEY_PRESS, window);
    }

    // Members are destroyed in reverse order: the station's process object first, then socket,
    // probe and display, and this folder last. What the station uses therefore outlives the object
    // that runs it.
    QTemporaryDir m_home;
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<X11Probe> m_probe;
    xcb_window_t m_notepad = XCB_WINDOW_NONE;
    xcb_window_t m_notepad2 = XCB_WINDOW_NONE;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_client;
};

TEST_P(ClientX11Test, StartsLockedOverEverythingAndKeepsOtherProgramsFromInput)
{
    // isLocked() tests only the keyboard, so the grab on the pointer is checked separately here.
    EXPECT_EQ(m_probe->tryGrabPointer(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    EXPECT_FALSE(keyReaches(m_notepad));

    // A program that comes to the front is covered again at once.
    const xcb_window_t popup = programWindow(u"Popup"_s, QRect(400, 300, 200, 100));
    // Stacking order applies among the children of the root window. A window manager may have put
    // the popup into a frame, and then it is the frame that has to be raised.
    m_probe->raise(m_probe->topLevelOf(popup));
    const xcb_window_t lock = m_probe->screenCoveringWindow();
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return m_probe->topmostViewable() == lock; }, WAIT_MS));
}

TEST_P(ClientX11Test, ListsAndClosesTheRealWindowsByTitle)
{
    const std::optional<QByteArray> reply = runningPrograms();
    ASSERT_TRUE(reply.has_value());
    QList<QByteArray> fields = reply->split(',');
    ASSERT_EQ(fields.takeFirst(), QByteArray("PROGLISTRUNNING"));
    std::sort(fields.begin(), fields.end());
    // The test does not depend on the order of the station's list, hence the sort. Comparing the
    // whole list also shows that neither the lock window nor a window of the window manager is
    // reported as a program.
    EXPECT_EQ(fields, (QList<QByteArray>{"Notepad", "Notepad 2"}));

    m_probe->takeEvents();
    // The title follows the command word directly, with no separator.
    command("ENDTASKNotepad");
    const xcb_atom_t deleteWindow = m_probe->atom("WM_DELETE_WINDOW");
    QList<X11Probe::Event> events;
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] {
            // Events already taken do not come again, so each poll appends to the list. The loop
            // below can then look at everything that arrived during the wait.
            events += m_probe->takeEvents();
            return std::any_of(events.cbegin(), events.cend(),
                               [&](const X11Probe::Event &e) { return e.data0 == deleteWindow; });
        },
        WAIT_MS));
    for (const X11Probe::Event &e : std::as_const(events)) {
        if (e.type == XCB_CLIENT_MESSAGE && e.data0 == deleteWindow) {
            // The wait ends on a close request to either window. This check makes sure it went to
            // "Notepad" and that "Notepad 2" was left alone.
            EXPECT_EQ(e.window, m_notepad);
        }
    }
}

TEST_P(ClientX11Test, MemberTypesIntoTheLockScreenWhileOtherProgramsCannot)
{
    command("LOGINENABLE");
    // Taken after LOGINENABLE has been carried out, so that the later difference comes from the
    // typing and not from the login controls appearing.
    const QImage before = m_probe->screenshot().copy(USER_NAME_BOX);
    m_probe->type(u"maria"_s);
    // The crop has 262 x 32 = 8384 pixels. A cursor one pixel wide and as high as the box changes
    // 32 of them, which stays under the limit of 60.
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return differingPixels(m_probe->screenshot().copy(USER_NAME_BOX), before) > TYPED_TEXT_PIXELS; },
        WAIT_MS));
    EXPECT_TRUE(isLocked());
}

TEST_P(ClientX11Test, StartOpensTheStationAndALockCommandClosesItAgain)
{
    command("START 30");
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isOpen(); }, WAIT_MS));
    EXPECT_TRUE(keyReaches(m_notepad2));

    command("FREEZEALLWINDOW");
    // Only the keyboard grab is awaited here, not isLocked(), so the test does not require a
    // freeze to show a covering window.
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_ALREADY_GRABBED; }, WAIT_MS));
    EXPECT_FALSE(keyReaches(m_notepad2));
    command("UNFREEZEALLWINDOW");
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return isOpen(); }, WAIT_MS));
    EXPECT_TRUE(keyReaches(m_notepad2));

    // On a station in use this command brings the lock back; other tests send it to a station that
    // is already locked.
    command("LOGINENABLE");
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, WAIT_MS));
    EXPECT_FALSE(keyReaches(m_notepad2));
}

TEST_P(ClientX11Test, AMessageOfTheLockScreenStandsAboveItAndTakesTheTyping)
{
    command("LOGINENABLE");
    // No request listener answers: the login ends in the station's connection error.
    m_client->writeInput("type txtUsername bob\ntype txtPassword pw\nclick cmdLogin\n");
    ASSERT_TRUE(m_client->waitForStderr(u"message TCP/IP: Error connecting to server.. Try Again"_s, WAIT_MS));
    const xcb_window_t lock = m_probe->screenCoveringWindow();
    xcb_window_t box = XCB_WINDOW_NONE;
    // Looks the box up by title on each call and keeps the result in box, which the later checks
    // use. An empty search gives XCB_WINDOW_NONE. Stacking is compared through the top-level
    // window, in case a window manager has framed the box.
    const auto boxOnTop = [&] {
        box = m_probe->windowsNamed(u"TCP/IP"_s).value(0, XCB_WINDOW_NONE);
        return box != XCB_WINDOW_NONE && m_probe->isViewable(box)
            && m_probe->topmostViewable() == m_probe->topLevelOf(box);
    };
    ASSERT_TRUE(ProgramProcess::waitUntil(boxOnTop, WAIT_MS));
    // It stays there: the lock window does not come over it again.
    QTest::qWait(1500);
    // Called once without polling: the box has to be on top at this moment, not merely to return
    // there within a time limit.
    EXPECT_TRUE(boxOnTop());
    EXPECT_EQ(m_probe->screenCoveringWindow(), lock);
    m_probe->takeEvents();
    // No focus is set beforehand, so the key goes wherever the station has directed the keyboard.
    // The check shows that it does not end up in the customer's window.
    m_probe->pressKey(KEY_A);
    EXPECT_FALSE(m_probe->received(XCB_KEY_PRESS, m_notepad));

    // Return, as the customer types it, reaches the message and closes it.
    m_probe->pressKey(KEY_RETURN);
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return !m_probe->isViewable(box); }, WAIT_MS));
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return isLocked() && m_probe->topmostViewable() == lock; }, WAIT_MS));
}

// One way of taking a window off the screen's top, with the name that a failure message shows for
// it.
struct TakeDown {
    const char *name;
    std::function<void(xcb_connection_t *, xcb_window_t)> act;
};

TEST_P(ClientX11Test, ALockWindowTakenDownByAnotherProgramIsBackAtOnce)
{
    // Unmapping comes a second time at the end, so the lock also has to return after it has
    // already been restored twice.
    const QList<TakeDown> attacks{
        {"unmapped", [](xcb_connection_t *c, xcb_window_t w) { xcb_unmap_window(c, w); }},
        {"lowered",
         [](xcb_connection_t *c, xcb_window_t w) {
             // Without a sibling window in the request, this mode puts the window at the bottom of
             // the whole stack.
             const uint32_t below[] = {XCB_STACK_MODE_BELOW};
             xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, below);
         }},
        {"unmapped again", [](xcb_connection_t *c, xcb_window_t w) { xcb_unmap_window(c, w); }},
    };
    // Shorter than the usual five seconds, because here the speed of the return is part of what is
    // tested.
    constexpr int BACK_WITHIN_MS = 1000;
    for (const TakeDown &attack : attacks) {
        SCOPED_TRACE(attack.name);
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        ASSERT_NE(lock, xcb_window_t(XCB_WINDOW_NONE));
        attack.act(m_probe->connection(), lock);
        // XCB buffers requests in the client. Without this the wait below could look at a lock
        // that has not been touched yet and succeed at once.
        m_probe->sync();
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] { return isLocked() && m_probe->topmostViewable() == lock; }, BACK_WITHIN_MS));
        m_probe->takeEvents();
        m_probe->pressKey(KEY_A);
        EXPECT_FALSE(m_probe->received(XCB_KEY_PRESS, m_notepad));
    }
}

TEST_P(ClientX11Test, AfterTheScreenChangesSizeTheLockCoversTheNewSize)
{
    const QSize smaller(800, 600);
    ASSERT_TRUE(setScreenSize(m_probe->connection(), m_probe->root(), smaller));
    ASSERT_EQ(m_probe->screenSize(), smaller);
    const auto coversTheNewSize = [&] {
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        // The geometry must match exactly: a lock still at 1024x768 would cover the 800x600 screen
        // as well and pass a test for coverage alone.
        return lock != XCB_WINDOW_NONE && m_probe->geometry(lock) == QRect(QPoint(0, 0), smaller) && isLocked();
    };
    EXPECT_TRUE(ProgramProcess::waitUntil(coversTheNewSize, WAIT_MS));
    // Raised anew, the lock keeps to the screen's size.
    command("REFRESH");
    EXPECT_TRUE(ProgramProcess::waitUntil(coversTheNewSize, WAIT_MS));
}

// xterm's "Secure Keyboard" (its secure() action, bound to F12 here) grabs the keyboard for
// the xterm: a lock that comes up meanwhile cannot hold it until that window is closed.
TEST_P(ClientX11Test, ACustomerWindowHoldingTheKeyboardIsClosedAndTheLockTakesIt)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(u"xterm"_s).isEmpty()) << "the customer's program is xterm";
    // Only the defence against the grab may close it, not the end of the usage.
    ctlReg registry(ctlReg::defaultFilePath(m_home.path()));
    for (const auto &[value, setting] : {std::pair{CustomerPrograms::CLOSE_AT_LOCK, 0},
                                         std::pair{CustomerPrograms::CLOSE_HOLDING_INPUT, 1}})
        registry.fSaveSettingLong(ctlReg::HKEY_LOCAL_MACHINE, CustomerPrograms::SETTINGS_KEY, value, setting);
    command("START 30");
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isOpen(); }, WAIT_MS));

    QProcess xterm;
    xterm.setProcessEnvironment(m_display->environment());
    // #override adds the F12 binding to xterm's own key bindings instead of replacing them.
    xterm.start(u"xterm"_s, {u"-title"_s, u"Secure"_s, u"-xrm"_s, u"*VT100.translations: #override <Key>F12: secure()"_s});
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(ProgramProcess::waitUntil([&] {
        window = m_probe->windowsNamed(u"Secure"_s).value(0, XCB_WINDOW_NONE);
        return window != XCB_WINDOW_NONE && m_probe->isViewable(window);
    }, WAIT_MS));
    // F12 has to reach the xterm, so the click first puts the pointer inside it and lets a window
    // manager give it the focus.
    m_probe->click(m_probe->geometry(m_probe->topLevelOf(window)).center());
    constexpr xcb_keysym_t KEY_F12 = 0xffc9;
    m_probe->pressKey(KEY_F12);
    // isOpen() found the keyboard free before the xterm was started, so a refused grab now means
    // that the xterm has taken it.
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_ALREADY_GRABBED; }, WAIT_MS));

    command("LOGINENABLE");
    if (GetParam() == Manager::None) {
        // The time limits add the station's own delays to the usual wait: WITHHELD_MS before it
        // acts on a grab it cannot get, then KILL_AFTER_MS for a program that does not close.
        EXPECT_TRUE(m_client->waitForStderr(
            u"dry-run: another program holds the keyboard or pointer: closing the customer's windows"_s,
            X11InputGrab::WITHHELD_MS + WAIT_MS)) << m_client->standardError().toStdString();
        // (waitForFinished alone cannot tell: it is false for a process already gone.)
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] {
                // state() changes only once QProcess has noticed the exit, and this short wait
                // gives it the chance to do so.
                xterm.waitForFinished(50);
                return xterm.state() == QProcess::NotRunning;
            },
            CustomerPrograms::KILL_AFTER_MS + WAIT_MS));
    }
    // (A window manager iconifies the xterm as the lock comes up, which ends its grab.)
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); },
                                          X11InputGrab::WITHHELD_MS + CustomerPrograms::KILL_AFTER_MS + WAIT_MS));
    EXPECT_FALSE(keyReaches(m_notepad));
}

// Runs each of the eight TEST_P bodies under the three settings, 24 tests in all. The manager's
// name becomes the suffix of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(WindowManagers, ClientX11Test, ::testing::Values(Manager::None, Manager::Icewm, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager> &info) {
                             return std::string(XvfbDisplay::managerName(info.param));
                         });

// The picture of the lock screen in the documentation, taken from the running program.
TEST(ClientX11Screenshot, LockScreenWithLoginControls)
{
    // Builds its own set-up without the fixture and opens no customer windows, so nothing but the
    // station's screen gets into the picture.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    paintCafeBackground(home.filePath(u"bg.jpg"_s));
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    X11Probe probe(display.name());
    QUdpSocket server;
    ASSERT_TRUE(bindAsServerCommandPort(server, SERVER));
    ProgramProcess client(u"client/client"_s,
                          {u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, home.path()},
                          display.environment());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return probe.screenCoveringWindow() != XCB_WINDOW_NONE; }, START_WAIT_MS));

    // The server allows login; a member starts typing the user name.
    const QImage hidden = probe.screenshot().copy(USER_NAME_BOX);
    server.writeDatagram("LOGINENABLE", STATION, port(PortId::ClientCommand));
    // Two stages: any changed pixel shows that the login controls have appeared, and only then is
    // the empty box taken as the base for recognising the typed name. Comparing with the hidden
    // state instead would count the box itself as typing.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return probe.screenshot().copy(USER_NAME_BOX) != hidden; },
                                          WAIT_MS));
    const QImage empty = probe.screenshot().copy(USER_NAME_BOX);
    probe.type(u"maria"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return differingPixels(probe.screenshot().copy(USER_NAME_BOX), empty) > TYPED_TEXT_PIXELS; },
        WAIT_MS));

    const QImage picture = probe.screenshot();
    EXPECT_EQ(picture.size(), QSize(XvfbDisplay::WIDTH, XvfbDisplay::HEIGHT));
    const QString out = QDir(builtProgram(u"docs"_s)).absolutePath();
    // mkpath also succeeds when the folder already exists, so a repeated run simply replaces the
    // picture.
    ASSERT_TRUE(QDir().mkpath(out));
    EXPECT_TRUE(picture.save(out + u"/lockscreen.png"_s));
}

} // namespace
