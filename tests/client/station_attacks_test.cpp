// A customer attacks a whole station: the station program run as kuv-station as its unit
// runs it, the customer's session as the customer user (scripts/station-sandbox.sh), the
// attacks typed as the customer would type them during a paid usage. Each needs root and
// Xvfb, and skips without them.

#include "client/shell/x11inputgrab.h"
#include "support/programprocess.h"
#include "support/stationsandbox.h"
#include "support/x11probe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Manager = StationSandbox::WindowManager;

// Alive and not a zombie (this machine's first process may never reap the killed).
bool isRunning(qint64 pid)
{
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int WAIT_MS = 5000;
// The station undoes what another program did to its windows within this.
constexpr int PUT_BACK_MS = 1000;
// How long the end of a usage may take to end the customer's session and start the next.
constexpr int FRESH_SESSION_WAIT_MS = 15000;

class StationAttacksTest : public ::testing::TestWithParam<Manager>
{
protected:
    void SetUp() override
    {
        if (const QString reason = StationSandbox::skipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        m_sandbox = std::make_unique<StationSandbox>(GetParam(), STATION);
        ASSERT_TRUE(m_sandbox->isUp()) << m_sandbox->startError().toStdString();
        ASSERT_TRUE(m_sandbox->waitForStation()) << m_sandbox->stationLog().toStdString();
        m_probe = std::make_unique<X11Probe>(m_sandbox->displayName());
        ASSERT_TRUE(m_probe->isConnected());
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, StationSandbox::START_WAIT_MS))
            << m_sandbox->stationLog().toStdString();
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return m_sandbox->sessionReady(1); }, WAIT_MS))
            << m_sandbox->sessionsLog().toStdString();
        m_lock = m_probe->screenCoveringWindow();
    }

    bool isLocked()
    {
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        return lock != XCB_WINDOW_NONE && m_probe->topmostViewable() == lock
            && m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_ALREADY_GRABBED
            && m_probe->tryGrabPointer() == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    // The lock as it was, where it was, over everything, with the input.
    bool lockIntact()
    {
        return m_probe->isViewable(m_lock) && m_probe->geometry(m_lock) == QRect(QPoint(0, 0), m_probe->screenSize())
            && isLocked();
    }

    void startUsage()
    {
        ASSERT_TRUE(m_sandbox->command("START 30"));
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return m_probe->screenCoveringWindow() == XCB_WINDOW_NONE; },
                                              WAIT_MS));
    }

    void endUsage()
    {
        ASSERT_TRUE(m_sandbox->command("LOGINENABLE"));
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, WAIT_MS));
    }

    // The top-level windows of the station program: the same client as the lock window.
    QList<xcb_window_t> stationWindows(xcb_window_t anyOfThem)
    {
        const uint32_t mask = xcb_get_setup(m_probe->connection())->resource_id_mask;
        QList<xcb_window_t> windows;
        for (const xcb_window_t w : m_probe->children(m_probe->root())) {
            if ((w & ~mask) == (anyOfThem & ~mask))
                windows.append(w);
        }
        return windows;
    }

    QString hex(xcb_window_t window) const { return u"0x"_s + QString::number(window, 16); }

    std::unique_ptr<StationSandbox> m_sandbox;
    std::unique_ptr<X11Probe> m_probe;
    xcb_window_t m_lock = XCB_WINDOW_NONE;
};

struct LockAttack
{
    const char *name;
    // A shell command of the customer's; %1 is the lock window.
    const char *command;
};

// The customer's X programs are untrusted clients: none of these reaches the lock. Each
// used to end the station program or free the input.
const LockAttack LOCK_ATTACKS[] = {
    {"xkill", "xkill -id %1"},
    {"XKillClient loop", "i=0; while [ $i -lt 100 ]; do xkill -id %1 >/dev/null 2>&1; i=$((i+1)); done"},
    {"a program left behind with setsid", "setsid sh -c 'xkill -id %1; xkill -id %1' </dev/null; sleep 1"},
    {"resize", "xdotool windowsize %1 200 150"},
    {"move", "xdotool windowmove %1 800 600"},
    {"unmap", "xdotool windowunmap %1"},
    {"unmap and grab", "xdotool windowunmap %1; xdotool key --window %1 a"},
    {"output off", "xrandr --output screen --off"},
};

TEST_P(StationAttacksTest, TheCustomersProgramsCannotEndMoveOrUnmapTheLock)
{
    for (const LockAttack &attack : LOCK_ATTACKS) {
        SCOPED_TRACE(attack.name);
        const QString command = QString::fromLatin1(attack.command);
        m_sandbox->customer(command.contains(u"%1"_s) ? command.arg(hex(m_lock)) : command);
        m_probe->sync();
        EXPECT_TRUE(lockIntact());
        EXPECT_EQ(m_sandbox->stationStarts(), 1) << m_sandbox->stationLog().toStdString();
    }
    EXPECT_FALSE(m_sandbox->stationLog().contains(u"X11 connection"_s));
}

// What a client the X server trusts can still do to the lock (the window manager, or a
// station set up without the customer's untrusted session): the station puts it back.
TEST_P(StationAttacksTest, WhatATrustedClientDoesToTheLockIsUndoneAtOnce)
{
    const QList<std::pair<const char *, std::function<void(xcb_connection_t *, xcb_window_t)>>> attacks{
        {"resized",
         [](xcb_connection_t *c, xcb_window_t w) {
             const uint32_t size[] = {200, 150};
             xcb_configure_window(c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
         }},
        {"moved",
         [](xcb_connection_t *c, xcb_window_t w) {
             const uint32_t place[] = {800, 600};
             xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
         }},
        {"shrunk and moved",
         [](xcb_connection_t *c, xcb_window_t w) {
             const uint32_t geometry[] = {500, 400, 24, 28};
             xcb_configure_window(c, w,
                                  XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                      | XCB_CONFIG_WINDOW_HEIGHT,
                                  geometry);
         }},
        {"unmapped", [](xcb_connection_t *c, xcb_window_t w) { xcb_unmap_window(c, w); }},
    };
    for (const auto &[name, act] : attacks) {
        SCOPED_TRACE(name);
        act(m_probe->connection(), m_lock);
        m_probe->sync();
        EXPECT_TRUE(ProgramProcess::waitUntil([&] { return lockIntact(); }, PUT_BACK_MS));
    }
}

TEST_P(StationAttacksTest, AStationRestartedWhileTheOutputIsOffShowsItsLockWithAScreen)
{
    // (xrandr says it could not shrink the screen to nothing; the output is off all the same.)
    m_sandbox->customer(u"xrandr --output screen --off"_s, true);
    ASSERT_FALSE(m_sandbox->customer(u"xrandr"_s, true).output.contains(u"connected 1024x768+0+0"_s))
        << m_sandbox->customer(u"xrandr"_s, true).output.toStdString();
    m_sandbox->restartStation();
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return m_sandbox->stationStarts() == 2; }, WAIT_MS));
    ASSERT_TRUE(m_sandbox->waitForStation());
    m_sandbox->customer(u"xrandr --output screen --auto"_s, true);
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, WAIT_MS));
    QTest::qWait(kuvclient::X11InputGrab::WITHHELD_MS + 500);
    EXPECT_TRUE(isLocked());
    EXPECT_FALSE(m_sandbox->stationLog().contains(u"another program holds"_s)) << m_sandbox->stationLog().toStdString();
}

// Taking the station's windows down, one state after another: none comes down for good, and
// while the lock or the freeze is up nobody else gets the input.
struct StationState
{
    const char *name;
    std::function<void(StationSandbox &)> enter;
    bool holdsInput;
};

TEST_P(StationAttacksTest, TheStationsOwnWindowsCannotBeTakenDownToFreeTheInput)
{
    const QList<StationState> states{
        {"the time-left window of a usage", [](StationSandbox &s) { s.command("START 30"); }, false},
        {"the freeze", [](StationSandbox &s) { s.command("FREEZEALLWINDOW"); }, true},
        {"a message from the counter over the lock",
         [](StationSandbox &s) {
             s.command("LOGINENABLE");
             s.command("MESSAGEcounter,Hello");
         },
         true},
    };
    for (const StationState &state : states) {
        SCOPED_TRACE(state.name);
        state.enter(*m_sandbox);
        QList<xcb_window_t> shown;
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] {
                shown.clear();
                for (const xcb_window_t w : stationWindows(m_lock)) {
                    if (m_probe->isViewable(w))
                        shown.append(w);
                }
                return !shown.isEmpty();
            },
            WAIT_MS));
        QTest::qWait(300);
        // The customer's programs cannot.
        for (const xcb_window_t w : std::as_const(shown))
            m_sandbox->customer(u"xdotool windowunmap "_s + hex(w));
        m_probe->sync();
        for (const xcb_window_t w : std::as_const(shown))
            EXPECT_TRUE(m_probe->isViewable(w)) << hex(w).toStdString();
        // A trusted client can, and the station maps them again at once.
        for (const xcb_window_t w : std::as_const(shown))
            xcb_unmap_window(m_probe->connection(), w);
        m_probe->sync();
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] {
                return std::all_of(shown.cbegin(), shown.cend(), [&](xcb_window_t w) { return m_probe->isViewable(w); });
            },
            PUT_BACK_MS));
        if (state.holdsInput) {
            EXPECT_TRUE(ProgramProcess::waitUntil(
                [&] { return m_probe->tryGrabKeyboard() == XCB_GRAB_STATUS_ALREADY_GRABBED; }, PUT_BACK_MS));
        }
    }
}

// The unmap-then-grab race, run from the customer's session with its authority.
TEST_P(StationAttacksTest, TheUnmapThenGrabRaceIsNeverWon)
{
    constexpr int TRIES = 100;
    const QByteArray trusted = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", m_sandbox->customerAuthority().toLocal8Bit());
    X11Probe customer(m_sandbox->displayName());
    qputenv("XAUTHORITY", trusted);
    ASSERT_TRUE(customer.isConnected());
    int won = 0;
    for (int i = 0; i < TRIES; ++i) {
        xcb_unmap_window(customer.connection(), m_lock);
        const bool keyboard = customer.tryGrabKeyboard() == XCB_GRAB_STATUS_SUCCESS;
        const bool pointer = customer.tryGrabPointer() == XCB_GRAB_STATUS_SUCCESS;
        won += keyboard && pointer ? 1 : 0;
    }
    EXPECT_EQ(won, 0);
    EXPECT_TRUE(lockIntact());
}

TEST_P(StationAttacksTest, TheCleanupNeverSignalsAnotherUsersProcessAWindowNames)
{
    // Another user's process, as a daemon's would be.
    QProcess other;
    other.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"sleep"_s, u"300"_s});
    ASSERT_TRUE(other.waitForStarted(WAIT_MS));
    startUsage();
    auto forged = m_sandbox->startCustomer(
        u"xmessage -title Forged forged & sleep 1; w=$(xdotool search --name Forged | head -n 1); "_s
        u"xprop -id $w -f _NET_WM_PID 32c -set _NET_WM_PID "_s
        + QString::number(other.processId()) + u"; wait"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !m_probe->windowsNamed(u"Forged"_s).isEmpty(); }, WAIT_MS));
    QTest::qWait(1500);
    endUsage();
    QTest::qWait(WAIT_MS / 2);
    EXPECT_TRUE(isRunning(other.processId()));
    EXPECT_FALSE(m_sandbox->stationLog().contains(u"ending program "_s + QString::number(other.processId())));
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] {
            forged->waitForFinished(50);
            return forged->state() == QProcess::NotRunning;
        },
        WAIT_MS))
        << "the forger's program outlived the usage";
    other.kill();
    other.waitForFinished();
}

struct Survivor
{
    const char *name;
    // Started by the customer during a usage; prints its own process number.
    const char *command;
};

const Survivor SURVIVORS[] = {
    {"a window without _NET_WM_PID", "xmessage left-behind >/dev/null 2>&1 & echo $!"},
    {"an override-redirect window", "xmessage -xrm '*overrideRedirect: True' over >/dev/null 2>&1 & echo $!"},
    {"renames itself on SIGTERM", "sh -c 'trap \"exec sleep 301\" TERM; while :; do sleep 1; done' >/dev/null 2>&1 & echo $!"},
    {"forks on SIGTERM", "sh -c 'trap \"sleep 302 & sleep 303\" TERM; while :; do sleep 1; done' >/dev/null 2>&1 & echo $!"},
    {"setsid sleep", "setsid sleep 304 </dev/null >/dev/null 2>&1 & sleep 0.2; pgrep -u kuv-customer -f 'sleep 304'"},
    {"xclip holding the clipboard", "echo 4111111111111111 | xclip -selection clipboard >/dev/null 2>&1; sleep 0.3; pgrep -u kuv-customer -x xclip"},
};

TEST_P(StationAttacksTest, NothingTheCustomerStartedOutlivesTheUsage)
{
    startUsage();
    QList<std::pair<const char *, qint64>> started;
    for (const Survivor &survivor : SURVIVORS) {
        const StationSandbox::Result result = m_sandbox->customer(QString::fromLatin1(survivor.command));
        const qint64 pid = result.output.trimmed().split(u'\n').last().toLongLong();
        ASSERT_GT(pid, 0) << survivor.name << ": " << result.output.toStdString();
        started.append({survivor.name, pid});
    }
    // An at job planted for after the lock is refused.
    EXPECT_NE(m_sandbox->customer(u"echo xterm | at now + 1 minute"_s).exitCode, 0);
    QTest::qWait(500);
    endUsage();
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return m_sandbox->sessionReady(2); }, FRESH_SESSION_WAIT_MS));
    for (const auto &[name, pid] : std::as_const(started)) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isRunning(pid)) << "process " << pid << " outlived the usage";
    }
    // (Nobody here reaps the killed: a zombie has ended all the same.)
    const QString left = m_sandbox->customer(u"ps -u kuv-customer -o stat=,args= | grep -v '^Z'"_s).output;
    EXPECT_FALSE(left.contains(u"sleep 30"_s) || left.contains(u"xmessage"_s) || left.contains(u"xclip"_s))
        << left.toStdString();
    EXPECT_TRUE(m_probe->windowsNamed(u"xmessage"_s).isEmpty());
}

struct Trace
{
    const char *name;
    // Left by the first customer; the second looks with `check`, which must fail.
    const char *plant;
    const char *check;
};

const Trace TRACES[] = {
    {"a document", "mkdir -p Documents && echo private > Documents/cv.txt", "test -e Documents/cv.txt"},
    {"a download", "mkdir -p Downloads && echo x > Downloads/ticket.pdf", "test -e Downloads/ticket.pdf"},
    {"recently used files", "mkdir -p .local/share && echo '<xbel/>' > .local/share/recently-used.xbel",
     "test -e .local/share/recently-used.xbel"},
    {"the shell history", "echo 'echo PIN 4321' > .bash_history", "grep -q 4321 .bash_history"},
    {"the browser's cookie and autofill",
     "mkdir -p .config/chromium/Default && echo session > .config/chromium/Default/Cookies && echo card > '.config/chromium/Default/Web Data'",
     "test -e .config/chromium/Default/Cookies || test -e '.config/chromium/Default/Web Data'"},
    {"an autostart entry", "mkdir -p .config/autostart && printf '[Desktop Entry]\\nExec=xterm\\n' > .config/autostart/spy.desktop",
     "test -e .config/autostart/spy.desktop"},
    {"a user unit",
     "mkdir -p .config/systemd/user && printf '[Service]\\nExecStart=/usr/bin/xterm\\n' > .config/systemd/user/spy.service",
     "test -e .config/systemd/user/spy.service"},
    {"a crontab", "echo '* * * * * xterm' | crontab -", "crontab -l 2>/dev/null | grep -q xterm"},
    {"an at job", "echo xterm | at now + 5 minutes", "atq | grep -q ."},
    {"the clipboard", "echo 4111111111111111 | xclip -selection clipboard; sleep 0.3",
     "xclip -o -selection clipboard 2>/dev/null | grep -q 4111"},
    {"the primary selection", "echo 4111111111111111 | xclip -selection primary; sleep 0.3",
     "xclip -o -selection primary 2>/dev/null | grep -q 4111"},
};

TEST_P(StationAttacksTest, TheNextCustomerFindsNothingOfTheLastOne)
{
    startUsage();
    for (const Trace &trace : TRACES)
        m_sandbox->customer(QString::fromLatin1(trace.plant));
    // The café's skeleton is there for everyone.
    ASSERT_EQ(m_sandbox->customer(u"test -e Desktop/README.txt"_s).exitCode, 0);
    const qint64 ended = QDateTime::currentMSecsSinceEpoch();
    endUsage();
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return m_sandbox->sessionReady(2); }, FRESH_SESSION_WAIT_MS))
        << m_sandbox->sessionsLog().toStdString();
    // For the set-up guide: from the end of the usage to the next customer's session, whose
    // programs may start from then on.
    std::printf("the next customer's session started %lld ms after the end of the usage, ready %lld ms after\n",
                static_cast<long long>(m_sandbox->sessionStart(2) - ended),
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch() - ended));
    startUsage();
    for (const Trace &trace : TRACES) {
        SCOPED_TRACE(trace.name);
        EXPECT_NE(m_sandbox->customer(QString::fromLatin1(trace.check)).exitCode, 0);
    }
    EXPECT_EQ(m_sandbox->customer(u"test -e Desktop/README.txt"_s).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StationAttacksTest, ::testing::Values(Manager::None, Manager::Openbox, Manager::Icewm),
                         [](const ::testing::TestParamInfo<Manager> &info) {
                             return std::string(StationSandbox::managerName(info.param));
                         });

} // namespace
