// The console on a real X server with a window manager (Xvfb and openbox, which has no tray):
// the administrator logs in through the login window, and the title bar's minimise only
// minimises the console — unmapped, not left black on the screen — without logging him out
// or bringing the login window back.

#include "support/loopbackserver.h"
#include "support/listenerports.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/x11probe.h"
#include "support/xvfbdisplay.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr xcb_keysym_t KEY_TAB = 0xff09;
constexpr xcb_keysym_t KEY_RETURN = 0xff0d;
constexpr int START_WAIT_MS = 30000;
const QString TITLE_PREFIX = u"KUVALON Ver."_s;

// The viewable window of the program's title other than `except`, if any.
xcb_window_t viewableTitled(const X11Probe &probe, const QString &title, xcb_window_t except)
{
    for (xcb_window_t w : probe.windowsNamed(title)) {
        if (w != except && probe.isViewable(w))
            return w;
    }
    return XCB_WINDOW_NONE;
}

// The program's title as the login window shows it ("KUVALON Ver. 2 Build...").
QString programTitle(const X11Probe &probe)
{
    QList<xcb_window_t> level = probe.children(probe.root());
    for (int depth = 0; depth < 4; ++depth) {
        QList<xcb_window_t> next;
        for (xcb_window_t w : std::as_const(level)) {
            const QString name = probe.textProperty(w, probe.atom("_NET_WM_NAME"));
            if (name.startsWith(TITLE_PREFIX) && probe.isViewable(w))
                return name;
            next += probe.children(w);
        }
        level = next;
    }
    return {};
}

} // namespace

TEST(ConsoleX11, MinimiseOnlyMinimisesTheConsole)
{
    XvfbDisplay display(XvfbDisplay::WindowManager::Openbox);
    ASSERT_TRUE(display.isRunning());
    ASSERT_TRUE(display.hasWindowManager());
    X11Probe probe(display.name());
    ASSERT_TRUE(probe.isConnected());
    TempCafe cafe;
    keepServerOnLoopback(cafe.folder());
    ASSERT_TRUE(chooseFreePortOffset(QHostAddress(LOOPBACK_SERVER_IP), {}));
    QTemporaryDir configHome;
    QProcessEnvironment env = display.environment();
    env.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    ProgramProcess kuv(u"server/kuv"_s, {u"--home"_s, cafe.folder()}, env);
    ASSERT_TRUE(kuv.started());

    QString title;
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !(title = programTitle(probe)).isEmpty(); },
                                          START_WAIT_MS))
        << kuv.standardError().toStdString();
    const xcb_window_t login = viewableTitled(probe, title, XCB_WINDOW_NONE);
    ASSERT_TRUE(probe.focus(login));
    probe.type(u"admin"_s);
    probe.pressKey(KEY_TAB);
    probe.type(TempCafe::ADMIN_PASSWORD);
    probe.pressKey(KEY_RETURN);
    ASSERT_TRUE(kuv.waitForStderr(u"Login -> admin"_s)) << kuv.standardError().toStdString();
    xcb_window_t console = XCB_WINDOW_NONE;
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return (console = viewableTitled(probe, title, login)) != XCB_WINDOW_NONE; },
        START_WAIT_MS));

    // Asked again until it is carried out: the window manager may not have taken the newly
    // shown console under its care when the first request comes.
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] {
            probe.requestIconify(console);
            return ProgramProcess::waitUntil([&] { return !probe.isViewable(console); }, 1000);
        },
        START_WAIT_MS))
        << kuv.standardError().toStdString();
    // A logout came on the event loop's next turns; a second is many of them.
    EXPECT_FALSE(kuv.waitForStderr(u"Logout -> admin"_s, 1000)) << kuv.standardError().toStdString();
    EXPECT_FALSE(probe.isViewable(login));
    EXPECT_FALSE(kuv.standardError().contains(u"called on mapped window"_s))
        << kuv.standardError().toStdString();
}
