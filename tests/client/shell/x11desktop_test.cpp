// The station's desktop operations on a real X server (Xvfb), without a window manager and
// under openbox and icewm. Other programs are played by a probe client of the test's own,
// which also types and clicks through XTEST as a customer would.

#include "client/shell/x11desktop.h"
#include "support/programprocess.h"
#include "support/x11probe.h"
#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using Manager = XvfbDisplay::WindowManager;

constexpr int WAIT_MS = 5000;

// Keysyms name the symbol and not the key's position. For Latin letters the keysym equals the
// character code, so 'a' can be written directly.
constexpr xcb_keysym_t KEY_A = 'a';
constexpr xcb_keysym_t KEY_TAB = 0xff09;
constexpr xcb_keysym_t KEY_DELETE = 0xffff;

// Each test gets a fresh X server, once for each window manager. Two clients talk to it: m_station
// is the connection the tested desktop works on, and m_probe plays the other programs. That split
// matters because grabs only keep out other clients.
class X11DesktopTest : public ::testing::TestWithParam<Manager>
{
protected:
    void SetUp() override
    {
        m_display = std::make_unique<XvfbDisplay>(GetParam());
        ASSERT_TRUE(m_display->isRunning()) << "Xvfb did not start";
        // Without a manager there is nothing to wait for; with one, a failed start must not pass
        // as the bare case.
        if (GetParam() != Manager::None) {
            ASSERT_TRUE(m_display->hasWindowManager()) << XvfbDisplay::managerName(GetParam());
        }
        m_probe = std::make_unique<X11Probe>(m_display->name());
        ASSERT_TRUE(m_probe->isConnected());
        m_station = xcb_connect(m_display->name().toUtf8().constData(), nullptr);
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for; a null check would miss it.
        ASSERT_FALSE(xcb_connection_has_error(m_station));
        m_desktop = std::make_unique<X11Desktop>(m_station, 0);
        ASSERT_TRUE(m_desktop->isValid());
    }

    // Runs even when SetUp stopped half way, so m_station may still be null. The desktop goes
    // first because it works on the connection that is closed next.
    void TearDown() override
    {
        m_desktop.reset();
        if (m_station)
            xcb_disconnect(m_station);
    }

    // A window of the station program's own, as the lock window is: not managed.
    xcb_window_t stationWindow()
    {
        const xcb_window_t window = xcb_generate_id(m_station);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_station)).data;
        // xcb reads the values in the order of the mask bits, lowest first: the background pixel,
        // then 1 for override-redirect. Swapping them would set the wrong attributes.
        // Override-redirect is what keeps a window manager from framing or moving the window.
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_station, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_station, window);
        // xcb only buffers requests. Without the flush the server might not know the window yet,
        // and the probe would wait in vain.
        xcb_flush(m_station);
        ProgramProcess::waitUntil([&] { return m_probe->isViewable(window); }, WAIT_MS);
        return window;
    }

    // Created on the probe's connection, so to the desktop under test it belongs to another
    // program.
    xcb_window_t programWindow(const QString &title, QRect geometry = QRect(100, 100, 320, 200))
    {
        X11Probe::WindowOptions options;
        options.title = title;
        options.geometry = geometry;
        return m_probe->createWindow(options);
    }

    bool waitFor(const std::function<bool()> &condition)
    {
        return ProgramProcess::waitUntil(condition, WAIT_MS);
    }

    // Everything the station asked of the server has been done (an ungrab, say) before
    // the probe, another client, looks.
    void syncStation()
    {
        // The server handles one client's requests in order, so the reply to this harmless
        // question proves that the earlier ones are done. The reply is allocated by xcb and has to
        // be freed here.
        std::free(xcb_get_input_focus_reply(m_station, xcb_get_input_focus(m_station), nullptr));
    }

    QStringList sortedTitles() const
    {
        // Sorted so that tests depend on which titles there are and not on the order in which the
        // windows are listed.
        QStringList titles = m_desktop->programTitles();
        titles.sort();
        return titles;
    }

    // Whether a key typed now reaches `window` (focused first).
    bool keyReaches(xcb_window_t window)
    {
        syncStation();
        // Drops older events, so a key press left over from an earlier check cannot count as this
        // one. A window that cannot take the focus counts as not reached.
        m_probe->takeEvents();
        if (!m_probe->focus(window))
            return false;
        m_probe->pressKey(KEY_A);
        return m_probe->received(XCB_KEY_PRESS, window);
    }

    // A click on `window`: whether it arrived. A window manager may take a click first and
    // pass it on a little later, so an arriving click is waited for; one held back by a
    // grab of ours is not, since no manager can see it either.
    enum class Expect { Arrives, HeldBack };
    bool click(xcb_window_t window, Expect expect)
    {
        syncStation();
        m_probe->takeEvents();
        // Clicks the middle of the window, so that spot must not be covered by another window when
        // the click is meant to arrive.
        m_probe->click(m_probe->geometry(window).center());
        if (expect == Expect::HeldBack)
            return m_probe->received(XCB_BUTTON_PRESS, window);
        return m_probe->waitForEvent(XCB_BUTTON_PRESS, window);
    }

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<X11Probe> m_probe;
    xcb_connection_t *m_station = nullptr;
    std::unique_ptr<X11Desktop> m_desktop;
};

// Creates five windows, of which two may be listed. The others are left out for different reasons:
// one has no title, one is override-redirect like a tooltip, and one belongs to the station
// itself.
TEST_P(X11DesktopTest, ListsTheTitlesOfProgramWindowsOnly)
{
    programWindow(u"Alpha"_s);
    programWindow(u"Alpha 2"_s, QRect(200, 200, 300, 200));
    programWindow(QString(), QRect(300, 300, 100, 100));
    X11Probe::WindowOptions tooltip;
    tooltip.title = u"Tooltip"_s;
    tooltip.overrideRedirect = true;
    m_probe->createWindow(tooltip);
    stationWindow();

    const QStringList expected{u"Alpha"_s, u"Alpha 2"_s};
    EXPECT_TRUE(waitFor([&] { return sortedTitles() == expected; }))
        << sortedTitles().join(u", "_s).toStdString();
}

// The titles are near misses: "Alpha 2" begins with the wanted title, "alpha" differs only in
// case, and "Alph" is only a part of it. A search by prefix or without regard to case would fail
// here.
TEST_P(X11DesktopTest, ClosesOnlyTheWindowWithExactlyThatTitle)
{
    const xcb_window_t alpha = programWindow(u"Alpha"_s);
    const xcb_window_t alpha2 = programWindow(u"Alpha 2"_s, QRect(200, 200, 300, 200));
    const xcb_window_t lower = programWindow(u"alpha"_s, QRect(400, 300, 300, 200));
    // Waits until the three windows are known, so that a refusal of "Alph" is about the title and
    // not about a window not seen yet.
    ASSERT_TRUE(waitFor([&] { return m_desktop->programTitles().size() == 3; }));
    m_probe->takeEvents();

    EXPECT_FALSE(m_desktop->closeByTitle(u"Alph"_s));
    EXPECT_TRUE(m_desktop->closeByTitle(u"Alpha"_s));

    const xcb_atom_t deleteWindow = m_probe->atom("WM_DELETE_WINDOW");
    QList<X11Probe::Event> events;
    ASSERT_TRUE(waitFor([&] {
        // Taken events are gone from the probe, so they are collected over the polls for the check
        // of the receivers further down.
        events += m_probe->takeEvents();
        return std::any_of(events.cbegin(), events.cend(), [&](const X11Probe::Event &e) {
            return e.type == XCB_CLIENT_MESSAGE && e.data0 == deleteWindow;
        });
    }));
    // One more round trip picks up a close request that reached a second window just after the
    // first was seen.
    m_probe->sync();
    events += m_probe->takeEvents();
    for (const X11Probe::Event &e : std::as_const(events)) {
        if (e.type == XCB_CLIENT_MESSAGE && e.data0 == deleteWindow) {
            EXPECT_EQ(e.window, alpha);
        }
    }
    EXPECT_TRUE(m_probe->exists(alpha2));
    EXPECT_TRUE(m_probe->exists(lower));
}

TEST_P(X11DesktopTest, AProgramThatCannotBeAskedIsClosedAllTheSame)
{
    // A connection of its own, so that even ending the whole client leaves m_probe alive to look
    // at the result, and the bystander's window with it.
    X11Probe stubbornProgram(m_display->name());
    X11Probe::WindowOptions options;
    options.title = u"Stubborn"_s;
    // The window does not offer WM_DELETE_WINDOW, so the polite close request of the previous test
    // is not available.
    options.deleteProtocol = false;
    const xcb_window_t stubborn = stubbornProgram.createWindow(options);
    const xcb_window_t bystander = programWindow(u"Bystander"_s);
    ASSERT_TRUE(waitFor([&] { return m_desktop->programTitles().contains(u"Stubborn"_s); }));

    EXPECT_TRUE(m_desktop->closeByTitle(u"Stubborn"_s));
    EXPECT_TRUE(waitFor([&] { return !m_probe->exists(stubborn); }));
    EXPECT_TRUE(m_probe->exists(bystander));
}

TEST_P(X11DesktopTest, TheCoveringWindowFillsTheScreenHoldsTheInputAndStaysOnTop)
{
    const xcb_window_t intruder = programWindow(u"Intruder"_s);
    // Shows first that keys do arrive. Without this, the later failure to reach the intruder would
    // prove nothing about the cover.
    ASSERT_TRUE(keyReaches(intruder));

    const xcb_window_t lock = stationWindow();
    m_desktop->coverScreen(lock);
    ASSERT_TRUE(waitFor([&] { return m_desktop->holdsInput(); }));
    // The window was created at 10,10 with 200 by 100 pixels, so coverScreen itself must have
    // moved and resized it.
    EXPECT_EQ(m_probe->geometry(lock), QRect(QPoint(0, 0), m_probe->screenSize()));
    EXPECT_EQ(m_probe->topmostViewable(), lock);
    // X allows one client at a time to hold an active grab. A refused grab by the probe therefore
    // confirms from outside what holdsInput() claims.
    EXPECT_EQ(m_probe->tryGrabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    EXPECT_EQ(m_probe->tryGrabPointer(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    EXPECT_FALSE(keyReaches(intruder));

    // Another program comes to the front: the lock window is raised above it again.
    m_probe->raise(m_probe->topLevelOf(intruder));
    const xcb_window_t newcomer = programWindow(u"Newcomer"_s);
    // A window manager may have put the window inside a frame. Raising only the inner window would
    // leave the frame where it is in the stack, hence topLevelOf.
    m_probe->raise(m_probe->topLevelOf(newcomer));
    EXPECT_TRUE(waitFor([&] { return m_probe->topmostViewable() == lock; }));

    m_desktop->releaseScreen(lock);
    EXPECT_FALSE(m_desktop->holdsInput());
    // The ungrab may still be on its way to the server. Without this round trip the probe's grabs
    // could be refused by chance.
    syncStation();
    EXPECT_EQ(m_probe->tryGrabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    EXPECT_EQ(m_probe->tryGrabPointer(), XCB_GRAB_STATUS_SUCCESS);
    EXPECT_TRUE(keyReaches(intruder));
}

TEST_P(X11DesktopTest, TheCoverWaitsForAnotherProgramsGrabToEnd)
{
    // Another program holds the keyboard (a menu that is open, say).
    X11Probe menuProgram(m_display->name());
    // Grabbed through a third connection, since a grab by the station's own client would not stand
    // in its way.
    xcb_grab_keyboard_reply_t *held = xcb_grab_keyboard_reply(
        menuProgram.connection(),
        xcb_grab_keyboard(menuProgram.connection(), 0, menuProgram.root(), XCB_CURRENT_TIME,
                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(held);

    const xcb_window_t lock = stationWindow();
    m_desktop->coverScreen(lock);
    // Checked without waiting: coverScreen returns although the keyboard is taken, and
    // holdsInput() stays false until the grab is really there.
    EXPECT_FALSE(m_desktop->holdsInput());
    xcb_ungrab_keyboard(menuProgram.connection(), XCB_CURRENT_TIME);
    menuProgram.sync();
    // coverScreen is not called again, so the desktop has to get hold of the input by itself once
    // the other grab ends.
    EXPECT_TRUE(waitFor([&] { return m_desktop->holdsInput(); }));
    EXPECT_EQ(m_probe->tryGrabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
}

// A lock window that never got mapped (a station started while the screen's output was off):
// the cover maps it and takes the input, and no other program is blamed for it.
TEST_P(X11DesktopTest, ACoverOverAWindowNeverMappedMapsItAndTakesTheInput)
{
    const xcb_window_t lock = stationWindow();
    xcb_unmap_window(m_station, lock);
    xcb_flush(m_station);
    ASSERT_TRUE(waitFor([&] { return !m_probe->isViewable(lock); }));
    int withheld = 0;
    QObject::connect(&m_desktop->inputGrab(), &X11InputGrab::withheld, [&] { ++withheld; });

    m_desktop->coverScreen(lock);
    EXPECT_TRUE(waitFor([&] { return m_desktop->holdsInput(); }));
    EXPECT_TRUE(m_probe->isViewable(lock));
    EXPECT_EQ(m_probe->tryGrabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    EXPECT_EQ(withheld, 0);
}

TEST_P(X11DesktopTest, FreezeKeepsEveryWindowFromInputUntilUnfrozen)
{
    const xcb_window_t editor = programWindow(u"Editor"_s);
    ASSERT_TRUE(keyReaches(editor));
    ASSERT_TRUE(click(editor, Expect::Arrives));

    m_desktop->freeze();
    ASSERT_TRUE(waitFor([&] { return m_desktop->holdsInput(); }));
    // This is the difference from covering the screen: the windows stay in view and only their
    // input is cut off.
    EXPECT_TRUE(m_probe->isViewable(editor));
    EXPECT_FALSE(keyReaches(editor));
    EXPECT_FALSE(click(editor, Expect::HeldBack));

    m_desktop->unfreeze();
    EXPECT_FALSE(m_desktop->isFrozen());
    // keyReaches first syncs the station's connection, so the release is complete before the key
    // is typed.
    EXPECT_TRUE(keyReaches(editor));
    EXPECT_TRUE(click(editor, Expect::Arrives));
}

TEST_P(X11DesktopTest, TaskSwitchingKeysAreTakenFromOtherPrograms)
{
    if (GetParam() != Manager::None)
        GTEST_SKIP() << "the window manager holds Alt-Tab itself";
    // A key combination can be grabbed by one client only, so the probe's own attempt tells
    // whether somebody holds it. It must be free beforehand for the later refusal to mean
    // anything.
    ASSERT_TRUE(m_probe->canGrabKey(KEY_TAB, XCB_MOD_MASK_1));
    m_desktop->setTaskSwitching(StationShell::TaskSwitching::Blocked);
    EXPECT_FALSE(m_probe->canGrabKey(KEY_TAB, XCB_MOD_MASK_1));
    // X compares modifiers exactly, so Alt-Tab with Mod2 set, usually Num Lock, is a separate
    // grab. If only the plain combination were taken, switching would work again with Num Lock on.
    EXPECT_FALSE(m_probe->canGrabKey(KEY_TAB, XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
    EXPECT_FALSE(m_probe->canGrabKey(KEY_DELETE, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    // Plain keys stay free.
    EXPECT_TRUE(m_probe->canGrabKey(KEY_TAB, 0));
    m_desktop->setTaskSwitching(StationShell::TaskSwitching::Allowed);
    syncStation();
    EXPECT_TRUE(m_probe->canGrabKey(KEY_TAB, XCB_MOD_MASK_1));
    EXPECT_TRUE(m_probe->canGrabKey(KEY_DELETE, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

// Under icewm the manager's own bar is used; otherwise the probe plays a panel by giving its
// window the dock type. That type also keeps "Panel" out of the program titles.
TEST_P(X11DesktopTest, TheTaskBarHidesAndComesBack)
{
    xcb_window_t panel = XCB_WINDOW_NONE;
    if (GetParam() == Manager::Icewm) {
        // icewm's own task bar: the window that reserves the bottom edge.
        const xcb_atom_t strut = m_probe->atom("_NET_WM_STRUT");
        ASSERT_TRUE(waitFor([&] { return (panel = m_probe->windowWithProperty(strut)) != XCB_WINDOW_NONE; }));
    } else {
        X11Probe::WindowOptions dock;
        dock.title = u"Panel"_s;
        dock.type = "_NET_WM_WINDOW_TYPE_DOCK";
        // A strip 28 pixels high along the bottom, from y 740 to 768.
        dock.geometry = QRect(0, 740, 1024, 28);
        panel = m_probe->createWindow(dock);
    }
    ASSERT_TRUE(waitFor([&] { return m_probe->isViewable(panel); }));
    const xcb_window_t program = programWindow(u"Program"_s);
    EXPECT_FALSE(m_desktop->programTitles().contains(u"Panel"_s));

    m_desktop->hidePanels();
    EXPECT_TRUE(waitFor([&] { return !m_probe->isViewable(panel); }));
    // An ordinary program window must stay, or hiding everything would pass as hiding the panels.
    EXPECT_TRUE(m_probe->isViewable(program));
    m_desktop->showPanels();
    EXPECT_TRUE(waitFor([&] { return m_probe->isViewable(panel); }));
}

TEST_P(X11DesktopTest, MinimisingAllHidesProgramWindowsWhereAWindowManagerCan)
{
    const xcb_window_t editor = programWindow(u"Editor"_s);
    const xcb_window_t browser = programWindow(u"Browser"_s, QRect(300, 200, 400, 300));
    ASSERT_TRUE(waitFor([&] { return m_desktop->programTitles().size() == 2; }));
    m_desktop->minimizeAll();
    if (GetParam() == Manager::None) {
        // Nobody can iconify without a window manager; the lock window covers them anyway.
        m_probe->sync();
        EXPECT_TRUE(m_probe->isViewable(editor));
        return;
    }
    // A minimised window is unmapped, so it is no longer viewable although it still exists.
    EXPECT_TRUE(waitFor([&] { return !m_probe->isViewable(editor) && !m_probe->isViewable(browser); }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11DesktopTest,
                         ::testing::Values(Manager::None, Manager::Openbox, Manager::Icewm),
                         [](const ::testing::TestParamInfo<Manager> &info) {
                             // The manager's name becomes part of the test's name, so it must be
                             // unique and consist of characters that GoogleTest accepts there.
                             return std::string(XvfbDisplay::managerName(info.param));
                         });

} // namespace
