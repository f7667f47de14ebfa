#include "client/lockscreen.h"
#include "client/lockscreenview.h"
#include "client/policies.h"
#include "client/watchdog.h"
#include "support/recordingshell.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "support/plantedfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using LoginControls = StationActions::LoginControls;
using CtrlAltDelete = StationActions::CtrlAltDelete;
using DelayedLockState = StationActions::DelayedLock;

// Noted as 1:05:09 PM in the form the screen uses, so an hour later must read 2:05:09 PM.
const QDateTime START(QDate(2026, 12, 13), QTime(13, 5, 9));

// Writes what the logic asks of the window into the same list as the shell, so the order
// of window and shell operations shows.
class RecordingView : public LockScreenView
{
public:
    // Keeps a reference to the caller's list and no copy, so the list must outlive the view.
    explicit RecordingView(QStringList &log) : m_log(log) {}

    void showWindow(WindowStyle style) override
    {
        m_log += style == WindowStyle::CoverScreen ? u"showWindow CoverScreen"_s : u"showWindow Ordinary"_s;
    }
    void hideWindow() override { m_log += u"hideWindow"_s; }
    void makeTopmost() override { m_log += u"makeTopmost"_s; }
    bool loadBackground(const QString &path) override
    {
        m_log += u"loadBackground "_s + QFileInfo(path).fileName();
        return backgroundReadable;
    }
    void playAnimation(const QString &path) override
    {
        m_log += u"playAnimation "_s + QFileInfo(path).fileName();
    }
    void setLoginControls(LoginControls visibility) override
    {
        m_log += visibility == LoginControls::Shown ? u"loginControls Shown"_s : u"loginControls Hidden"_s;
    }
    void setVersionLine(const QString &text) override { m_log += u"version "_s + text; }
    void setWarning(const QString &text) override { m_log += u"warning "_s + text; }
    void setLocalAddress(const QString &text) override { m_log += u"localAddress "_s + text; }
    void setServerAddress(const QString &text) override { m_log += u"serverAddress "_s + text; }
    void setRequestEnabled(bool enabled) override
    {
        m_log += enabled ? u"request enabled"_s : u"request disabled"_s;
    }
    void setRequestLabel(const QString &text) override { m_log += u"requestLabel "_s + text; }
    void setMinutesSet(const QString &text) override { m_log += u"minutesSet "_s + text; }
    void setMinutesUsed(const QString &text) override { m_log += u"minutesUsed "_s + text; }
    void setTimeStarted(const QString &text) override { m_log += u"timeStarted "_s + text; }
    void clearMemberUserName() override { m_log += u"clearMemberUserName"_s; }
    void setMemberUserName(const QString &text) override { m_log += u"memberUserName "_s + text; }
    void addTrayIcon() override { m_log += u"addTrayIcon"_s; }
    void removeTrayIcon() override { m_log += u"removeTrayIcon"_s; }
    void showMessage(const QString &text, const QString &title) override
    {
        m_log += u"message "_s + text + u" / "_s + title;
    }
    void showCounterMessage(const QString &sender, const QString &time, const QString &text) override
    {
        m_log += u"counterMessage "_s + sender + u" "_s + time + u" "_s + text;
        ++openMessages;
    }
    // Kept out of the log: what the station does at the end of a usage is checked on its own.
    int closeCounterMessages() override { return std::exchange(openMessages, 0); }
    void setMemberLogoutOffered(bool offered) override { memberLogoutOffered = offered; }

    bool backgroundReadable = true;
    int openMessages = 0;
    bool memberLogoutOffered = false;

private:
    QStringList &m_log;
};

// The order of the members matters: the view refers to shell.calls and the lock screen is built
// from everything above it, so each has to be declared after what it uses.
class LockScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // One byte is enough for most tests, since the recording view does not open the files it is
    // told about. The file belongs to the user running the tests, which decides the outcome when
    // it is server.exe.
    void touch(const QString &name, const QByteArray &contents = "x")
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Reads back what the station wrote to start itself with the system. The tests treat an empty
    // string as no entry.
    QString runEntry(QLatin1String key) const
    {
        return registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, key, Policies::AUTORUN_VALUE);
    }

    // The calls made from now on.
    QStringList callsOf(const std::function<void()> &operation)
    {
        // Emptied in place, because the view writes into this same list. The caller gets a copy,
        // which later calls don't change.
        shell.calls.clear();
        operation();
        return shell.calls;
    }

    // Prepared in normal mode and taken down, as a station in use is.
    void prepareInUse()
    {
        lockScreen.prepare();
        // Hiding takes effect from the shown state that prepare() leaves in normal mode, so the
        // two calls can't be swapped.
        lockScreen.HideLockScreen();
    }

    QTemporaryDir m_folder;
    ManualClock clock{START};
    RecordingShell shell;
    RecordingView view{shell.calls};
    ctlReg registry{m_folder.filePath(u"registry.reg"_s)};
    LockScreen lockScreen{view, shell, clock, registry, m_folder.path()};
};

// The program folder is empty here, so no picture or animation is asked for. The warning is set to
// an empty text, and the window itself does not appear until showAtStartUp() is called.
TEST_F(LockScreenTest, NormalModeComesUpLockedWithLoginHiddenAndTaskSwitchingBlocked)
{
    const QStringList calls = callsOf([&] { lockScreen.prepare(); });
    EXPECT_EQ(calls, (QStringList{u"warning "_s, u"loginControls Hidden"_s, u"hideTaskBar"_s,
                                  u"setTaskSwitching Blocked"_s}));
    EXPECT_FALSE(lockScreen.isOpenMode());
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
    EXPECT_EQ(lockScreen.freezeState(), LockScreen::FreezeState::Off);

    shell.calls.clear();
    // Preparing and showing are separate steps: by the time the window covers the screen, the task
    // bar is hidden and task switching is blocked.
    lockScreen.showAtStartUp();
    EXPECT_EQ(shell.calls, (QStringList{u"makeTopmost"_s, u"showWindow CoverScreen"_s}));
}

TEST_F(LockScreenTest, PreparationRegistersTheAutorunEntryUnderBothKeys)
{
    lockScreen.prepare();
    const QString data = Policies::autorunData(m_folder.path());
    EXPECT_EQ(runEntry(Policies::RUN_KEY), data);
    EXPECT_EQ(runEntry(Policies::RUNSERVICES_KEY), data);
}

// An entry present before the station starts, and whether it counts as the station's own.
struct ExistingEntry
{
    const char *key;
    const char *name;
    bool counts;
};

class AutorunEntryPresent : public LockScreenTest, public ::testing::WithParamInterface<ExistingEntry>
{
};

TEST_P(AutorunEntryPresent, UnderEitherKeyMeansNothingIsWritten)
{
    const QString key = QString::fromUtf8(GetParam().key);
    // Planted before prepare(), which looks at both keys before it writes anything.
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, key, QString::fromUtf8(GetParam().name), u"kept"_s);
    lockScreen.prepare();

    // The key that was not planted. If the station accepts the existing entry, this one must stay
    // empty; if not, both keys get the station's own data.
    const QLatin1String other = key == Policies::RUN_KEY ? Policies::RUNSERVICES_KEY : Policies::RUN_KEY;
    if (GetParam().counts) {
        EXPECT_EQ(runEntry(other), QString());
    } else {
        EXPECT_EQ(runEntry(Policies::RUN_KEY), Policies::autorunData(m_folder.path()));
        EXPECT_EQ(runEntry(other), Policies::autorunData(m_folder.path()));
    }
}

// The rows fix how names are compared. Spaces around the name are ignored, so "  ZopClientMorvi "
// counts, but letter case is not, so "zopclientmorvi" is treated like a stranger's entry and both
// keys are written.
INSTANTIATE_TEST_SUITE_P(
    Names, AutorunEntryPresent,
    ::testing::Values(ExistingEntry{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "ZopClientMorvi", true},
                      ExistingEntry{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", "ZopClientMorvi", true},
                      ExistingEntry{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "  ZopClientMorvi ", true},
                      ExistingEntry{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "zopclientmorvi", false},
                      ExistingEntry{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "OtherProgram", false}));

// The file's name alone must not open the station, since its owner matters too. The expected calls
// are the same as those of a start without the file.
TEST_F(LockScreenTest, AServerExePlantedByACustomerLeavesTheStationLocked)
{
    // Giving a file to another user takes root's rights, so for other users the test is skipped
    // and does not fail.
    if (!PlantedFile::runningAsRoot())
        GTEST_SKIP() << "a file of another user's can be made only by root";
    ASSERT_TRUE(PlantedFile::plant(m_folder.filePath(u"server.exe"_s), PlantedFile::CUSTOMER_USER_ID));
    const QStringList prepared = callsOf([&] { lockScreen.prepare(); });
    EXPECT_EQ(prepared, (QStringList{u"warning "_s, u"loginControls Hidden"_s, u"hideTaskBar"_s,
                                     u"setTaskSwitching Blocked"_s}));
    EXPECT_FALSE(lockScreen.isOpenMode());
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
}

TEST_F(LockScreenTest, OpenModeLeavesTheWindowAloneWhateverIsAsked)
{
    // The administrator's marker: root's.
    if (!PlantedFile::runningAsRoot())
        GTEST_SKIP() << "open mode is asked for only by a file of root's";
    // The tests run as root at this point, so the file created here is root's and is accepted.
    touch(u"server.exe"_s);
    const QStringList prepared = callsOf([&] { lockScreen.prepare(); });
    // Compared with normal mode, the login is shown, the task bar comes back and task switching is
    // not blocked.
    EXPECT_EQ(prepared, (QStringList{u"warning "_s, u"loginControls Shown"_s, u"showTaskBar"_s}));
    EXPECT_TRUE(lockScreen.isOpenMode());
    // None differs from Hide and Off. It marks a station where locking and freezing don't apply,
    // which is why the calls below leave it unchanged.
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::None);
    EXPECT_EQ(lockScreen.freezeState(), LockScreen::FreezeState::None);

    EXPECT_EQ(callsOf([&] { lockScreen.showAtStartUp(); }),
              (QStringList{u"makeTopmost"_s, u"showWindow Ordinary"_s}));
    EXPECT_EQ(callsOf([&] { lockScreen.HideLockScreen(); }), QStringList());
    EXPECT_EQ(callsOf([&] { lockScreen.FreezeAllWindow(); }), QStringList());
    // Even here the call refreshes the server address and the request controls. The address is
    // empty because no command's remote address has been set yet.
    EXPECT_EQ(callsOf([&] { lockScreen.ShowLockScreen(); }),
              (QStringList{u"serverAddress "_s, u"request enabled"_s, u"requestLabel Request Minutes :"_s}));
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::None);
}

TEST_F(LockScreenTest, BackgroundAndAnimationFromTheProgramFolder)
{
    touch(u"bg.jpg"_s);
    touch(u"flash.swf"_s);
    const QStringList calls = callsOf([&] { lockScreen.prepare(); });
    // The picture is loaded before anything else is done.
    EXPECT_EQ(calls.first(), u"loadBackground bg.jpg"_s);
    EXPECT_TRUE(calls.contains(u"playAnimation flash.swf"_s));
    EXPECT_FALSE(calls.filter(u"message"_s).size());
}

// Both files are optional, so their absence is passed over without a load attempt and without a
// message.
TEST_F(LockScreenTest, MissingPictureAndAnimationAreNoError)
{
    const QStringList calls = callsOf([&] { lockScreen.prepare(); });
    EXPECT_TRUE(calls.filter(u"loadBackground"_s).isEmpty());
    EXPECT_TRUE(calls.filter(u"playAnimation"_s).isEmpty());
    EXPECT_TRUE(calls.filter(u"message"_s).isEmpty());
}

TEST_F(LockScreenTest, UnreadableBackgroundIsReportedAndTheStationStillLocks)
{
    touch(u"bg.jpg"_s);
    view.backgroundReadable = false;
    const QStringList calls = callsOf([&] { lockScreen.prepare(); });
    // The message follows directly on the failed load, and the remaining steps still run. The
    // checks below make sure that a bad picture can't leave the station unregistered or unlocked.
    EXPECT_EQ(calls.mid(0, 2), (QStringList{u"loadBackground bg.jpg"_s, u"message Loading background / TCP/IP"_s}));
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
    EXPECT_EQ(runEntry(Policies::RUN_KEY), Policies::autorunData(m_folder.path()));
    EXPECT_TRUE(calls.contains(u"setTaskSwitching Blocked"_s));
}

// Built by hand and not from the fixture, because it needs a registry whose path is a folder. The
// pieces are declared in the same order as in the fixture, for the same reasons.
TEST(LockScreenRegistry, AStoreThatCannotBeWrittenIsReportedAndTheStationStillLocks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A folder where the store's file should be: nothing can be written there.
    ctlReg registry(folder.path());
    ManualClock clock(START);
    RecordingShell shell;
    RecordingView view(shell.calls);
    LockScreen lockScreen(view, shell, clock, registry, folder.path());
    lockScreen.prepare();
    EXPECT_TRUE(shell.calls.contains(u"message Registry error / TCP/IP"_s));
    // The failed write is reported, but it must not cut preparation short before the station is
    // locked.
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
}

TEST_F(LockScreenTest, HidingTakesTheScreenDownOnceAndShowsTheTrayIcon)
{
    lockScreen.prepare();
    EXPECT_EQ(callsOf([&] { lockScreen.HideLockScreen(); }),
              (QStringList{u"showTaskBar"_s, u"hideWindow"_s, u"addTrayIcon"_s}));
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Hide);
    // The second call finds the state already at Hide and does nothing, so there is no second tray
    // icon.
    EXPECT_EQ(callsOf([&] { lockScreen.HideLockScreen(); }), QStringList());
}

TEST_F(LockScreenTest, ShowingLocksInOrderAndAlwaysRefreshesTheServerAddress)
{
    prepareInUse();
    // Frozen first, so that showing has something to undo. Windows are released before they are
    // minimized.
    lockScreen.FreezeAllWindow();
    lockScreen.setCommandRemoteAddress(QHostAddress(u"192.168.1.10"_s));
    EXPECT_EQ(callsOf([&] { lockScreen.ShowLockScreen(); }),
              (QStringList{u"unfreezeAllWindows"_s, u"removeTrayIcon"_s, u"minimizeAllWindows"_s,
                           u"hideTaskBar"_s, u"makeTopmost"_s, u"showWindow CoverScreen"_s,
                           u"serverAddress 192.168.1.10"_s, u"request enabled"_s,
                           u"requestLabel Request Minutes :"_s}));
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
    EXPECT_EQ(lockScreen.freezeState(), LockScreen::FreezeState::Off);

    lockScreen.setCommandRemoteAddress(QHostAddress(u"10.0.0.1"_s));
    // With the screen already up, the locking steps are skipped and just the server address and
    // the request controls are renewed. That lets a command from another address update the
    // display.
    EXPECT_EQ(callsOf([&] { lockScreen.ShowLockScreen(); }),
              (QStringList{u"serverAddress 10.0.0.1"_s, u"request enabled"_s,
                           u"requestLabel Request Minutes :"_s}));
}

TEST_F(LockScreenTest, FreezingOnlyWhileInUseAndOnlyOnce)
{
    lockScreen.prepare();
    // Freezing is refused while the lock screen is up, and the state stays Off.
    EXPECT_EQ(callsOf([&] { lockScreen.FreezeAllWindow(); }), QStringList());
    EXPECT_EQ(lockScreen.freezeState(), LockScreen::FreezeState::Off);

    lockScreen.HideLockScreen();
    EXPECT_EQ(callsOf([&] { lockScreen.FreezeAllWindow(); }), QStringList{u"freezeAllWindows"_s});
    EXPECT_EQ(callsOf([&] { lockScreen.FreezeAllWindow(); }), QStringList());
    EXPECT_EQ(callsOf([&] { lockScreen.UnfreezeAllWindow(); }), QStringList{u"unfreezeAllWindows"_s});
    EXPECT_EQ(callsOf([&] { lockScreen.UnfreezeAllWindow(); }), QStringList());

    lockScreen.FreezeAllWindow();
    // The screen is already down, so hiding repeats none of its own steps, yet it still releases
    // frozen windows.
    EXPECT_EQ(callsOf([&] { lockScreen.HideLockScreen(); }), QStringList{u"unfreezeAllWindows"_s});
}

TEST_F(LockScreenTest, StartCountdownShowsItsLengthAndStartAndRestartsTheWatchdog)
{
    lockScreen.prepare();
    // Moves the clock away from START, so a countdown that took its reference from an earlier
    // moment would be caught.
    clock.advanceSeconds(3600);
    const QStringList calls = callsOf([&] { lockScreen.StartCountdown(u"45"_s); });
    EXPECT_EQ(calls, (QStringList{u"minutesSet 45"_s, u"timeStarted 12/13/2026 2:05:09 PM"_s}));
    EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
    EXPECT_EQ(lockScreen.watchdogTimer().interval(), 800);
    // The text "45" means minutes, and 45 times 60 gives 2700 seconds.
    EXPECT_EQ(lockScreen.countdown().lengthSeconds(), 2700);
    EXPECT_EQ(lockScreen.countdown().referenceTime(), START.addSecs(3600));
    lockScreen.endCountdown();
    EXPECT_FALSE(lockScreen.countdown().isRunning());
}

TEST_F(LockScreenTest, DelayedLockBringsTheLockScreenAndLoginUpAMinuteLater)
{
    prepareInUse();
    lockScreen.switchDelayedLock(DelayedLockState::On);
    clock.advanceSeconds(59);
    // The tick is called by hand, so the test waits for no real time. At 59 seconds nothing may
    // happen yet; at exactly 60 the lock is due.
    EXPECT_EQ(callsOf([&] { lockScreen.delayedLock().tick(); }), QStringList());

    clock.advanceSeconds(1);
    const QStringList calls = callsOf([&] { lockScreen.delayedLock().tick(); });
    EXPECT_TRUE(calls.contains(u"showWindow CoverScreen"_s));
    // Task switching is blocked and the login offered after the screen is up, so these must be the
    // last two calls.
    EXPECT_EQ(calls.mid(calls.size() - 2),
              (QStringList{u"setTaskSwitching Blocked"_s, u"loginControls Shown"_s}));
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Show);
    // The delayed lock fires once and switches itself off, or the next tick would lock the station
    // again.
    EXPECT_FALSE(lockScreen.delayedLock().isOn());
}

TEST_F(LockScreenTest, DelayedLockSwitchedOffNeverComes)
{
    prepareInUse();
    lockScreen.switchDelayedLock(DelayedLockState::On);
    lockScreen.switchDelayedLock(DelayedLockState::Off);
    // Ten minutes is far beyond the one-minute delay, so a lock that was still pending would show.
    clock.advanceSeconds(600);
    EXPECT_EQ(callsOf([&] { lockScreen.delayedLock().tick(); }), QStringList());
    EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Hide);
}

// Whatever ends a usage takes the counter's messages to that customer away, and with them
// the offer of a member's logout: the next customer sees neither.
TEST_F(LockScreenTest, TheEndOfAUsageClosesTheCountersMessagesAndTheMemberLogout)
{
    const struct {
        const char *name;
        std::function<void(LockScreen &, ManualClock &)> end;
        LockScreen::LockState after;
    } cases[] = {
        {"Stop or a transfer's source (LOCK)",
         [](LockScreen &l, ManualClock &) {
             l.switchDelayedLock(DelayedLockState::On);
             l.clearMemberUserName();
             l.endCountdown();
             l.FreezeAllWindow();
         },
         LockScreen::LockState::Hide},
        {"the countdown's own end",
         [](LockScreen &l, ManualClock &c) {
             Watchdog watchdog(l, c);
             c.advanceSeconds(30 * 60);
             watchdog.tick();
         },
         LockScreen::LockState::Hide},
        {"Member Logout",
         [](LockScreen &l, ManualClock &) {
             l.endCountdown();
             l.ShowLockScreen();
         },
         LockScreen::LockState::Show},
        {"the lock put up (LOGINENABLE)", [](LockScreen &l, ManualClock &) { l.ShowLockScreen(); },
         LockScreen::LockState::Show},
    };
    lockScreen.prepare();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lockScreen.HideLockScreen();
        lockScreen.StartCountdown(u"30"_s);
        lockScreen.showMemberLogout(u"maria"_s);
        ASSERT_TRUE(view.memberLogoutOffered);
        for (const char *text : {"Your friend is waiting\nat the counter", "Free coffee\nuntil 5"})
            lockScreen.showCounterMessage({u"bob"_s, QString::fromUtf8(text)});
        ASSERT_EQ(view.openMessages, 2);

        c.end(lockScreen, clock);
        EXPECT_EQ(view.openMessages, 0);
        EXPECT_FALSE(view.memberLogoutOffered);
        EXPECT_EQ(lockScreen.lockState(), c.after);
        lockScreen.ShowLockScreen();
        lockScreen.switchDelayedLock(DelayedLockState::Off);
    }
}

// A message sent to a locked station is for whoever comes to it: it stays while the lock is
// put up again and while the next usage starts.
TEST_F(LockScreenTest, AMessageToALockedStationStaysForTheNextUsage)
{
    lockScreen.prepare();
    lockScreen.showCounterMessage({u"bob"_s, u"PC 4 is ready for you"_s});
    lockScreen.ShowLockScreen();
    lockScreen.HideLockScreen();
    lockScreen.StartCountdown(u"30"_s);
    EXPECT_EQ(view.openMessages, 1);
}

// Only a member's or ticket's usage is offered "Member Logout": a walk-in's START is not; a
// START over the member's running countdown (Continue) keeps it, and a walk-in's START after
// the member's usage ended does not.
TEST_F(LockScreenTest, OnlyAMembersUsageIsOfferedTheMemberLogout)
{
    prepareInUse();
    lockScreen.StartCountdown(u"30"_s);
    EXPECT_FALSE(view.memberLogoutOffered);
    lockScreen.offerMemberLogout();
    EXPECT_TRUE(view.memberLogoutOffered);
    lockScreen.StartCountdown(u"25"_s);
    EXPECT_TRUE(view.memberLogoutOffered);

    lockScreen.endCountdown();
    lockScreen.StartCountdown(u"30"_s);
    EXPECT_FALSE(view.memberLogoutOffered);
    lockScreen.showMemberLogout(u"K-17"_s);
    EXPECT_TRUE(view.memberLogoutOffered);
}

TEST_F(LockScreenTest, ShellOperationsPassThrough)
{
    // One title begins with the other, so the check at the end shows that a window is closed by
    // its whole title: "Notepad" goes and "Notepad 2" stays.
    shell.windowTitles = {u"Notepad"_s, u"Notepad 2"_s};
    EXPECT_EQ(lockScreen.runningWindowTitles(), shell.windowTitles);
    const QStringList calls = callsOf([&] {
        lockScreen.closeWindowByTitle(u"Notepad"_s);
        lockScreen.SetComputerName(u"PC-07"_s);
        lockScreen.setSystemDate(QDate(2027, 1, 2));
        lockScreen.setSystemTime(QTime(7, 8, 9));
        lockScreen.DisableCtrlAltDelete(CtrlAltDelete::Allowed);
        lockScreen.restart();
        lockScreen.shutDown();
    });
    EXPECT_EQ(calls, (QStringList{u"closeWindowByTitle Notepad"_s, u"setComputerName PC-07"_s,
                                  u"setDate 2027-01-02"_s, u"setTime 07:08:09"_s,
                                  u"setTaskSwitching Allowed"_s, u"restart"_s, u"shutDown"_s}));
    EXPECT_EQ(shell.windowTitles, QStringList{u"Notepad 2"_s});
}

// The three numbers are joined without a separator: 2, 0, 16 gives 2016 and 2, 1, 7 gives 217. The
// text can't be split back, since 20, 1, 6 would also read 2016.
TEST(LockScreenVersion, BuildNumbersRunTogether)
{
    EXPECT_EQ(LockScreen::versionLine(2, 0, 16), u"Kuvalon Version 1 Build2016"_s);
    EXPECT_EQ(LockScreen::versionLine(2, 1, 7), u"Kuvalon Version 1 Build217"_s);
}

} // namespace
