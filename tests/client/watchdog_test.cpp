// The countdown and the clock watchdog on the lock screen's timer, driven tick by tick on a
// hand-moved clock.

#include "client/lockscreen.h"
#include "client/openmodemarker.h"
#include "support/recordingshell.h"
#include "client/watchdog.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "support/fakelockscreenwindow.h"
#include "support/plantedfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>
#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

const QDateTime START(QDate(2026, 12, 13), QTime(13, 5, 9));

using LockState = LockScreen::LockState;
using FreezeState = LockScreen::FreezeState;

class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A station in use whose countdown of `minutes` started now.
    void inUse(const QString &minutes)
    {
        lockScreen.prepare();
        lockScreen.HideLockScreen();
        lockScreen.StartCountdown(minutes);
    }

    // The clock moves to `seconds` after the start, then Timer1 ticks.
    void tickAt(qint64 seconds)
    {
        clock.setNow(START.addSecs(seconds));
        watchdog.tick();
    }

    QTemporaryDir folder;
    ManualClock clock{START};
    RecordingShell shell;
    FakeLockScreenWindow window;
    ctlReg registry{folder.filePath(u"registry.reg"_s)};
    LockScreen lockScreen{window, shell, clock, registry, folder.path()};
    Watchdog watchdog{lockScreen, clock};
};

struct CountdownCase {
    const char *name;
    QString minutes;
    qint64 tickSeconds;
    bool ended;
    QString minutesUsed;
};

TEST_F(WatchdogTest, TheCountdownEndsAtTheFirstTickAtOrAfterItsLength)
{
    const QList<CountdownCase> cases{
        {"zero minutes, first tick", u"0"_s, 0, true, u"0"_s},
        {"not a number counts as zero", u"abc"_s, 1, true, u"0"_s},
        {"one second short of 30 minutes", u"30"_s, 1799, false, u"30"_s},
        {"30 minutes", u"30"_s, 1800, true, u"30"_s},
        {"clock set forward past the end", u"30"_s, 1860 + 3600, true, u"91"_s},
        {"half a minute rounds to even", u"30"_s, 150, false, u"2"_s},
    };
    for (const CountdownCase &c : cases) {
        SCOPED_TRACE(c.name);
        clock.setNow(START);
        lockScreen.delayedLock().switchOff();
        inUse(c.minutes);
        tickAt(c.tickSeconds);
        EXPECT_EQ(!lockScreen.countdown().isRunning(), c.ended);
        EXPECT_EQ(lockScreen.delayedLock().isOn(), c.ended);
        EXPECT_EQ(lockScreen.freezeState(), c.ended ? FreezeState::On : FreezeState::Off);
        EXPECT_EQ(window.minutesUsed, c.minutesUsed);
        // Without open mode the lock screen comes only with the delayed lock.
        EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
        lockScreen.countdown().end();
        lockScreen.UnfreezeAllWindow();
    }
}

TEST_F(WatchdogTest, TimesUpLocksAtOnceInOpenMode)
{
    if (!PlantedFile::runningAsRoot())
        GTEST_SKIP() << "open mode is asked for only by a file of root's";
    ASSERT_TRUE(PlantedFile::plant(folder.filePath(OpenModeMarker::FILE_NAME), 0));
    lockScreen.prepare();
    lockScreen.StartCountdown(u"1"_s);
    window.loginControlsShown = false;
    tickAt(60);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_TRUE(window.loginControlsShown);
    EXPECT_TRUE(lockScreen.delayedLock().isOn());
}

TEST_F(WatchdogTest, AClockSetBackBeforeTheCountdownStartLocksOnceWithAWarning)
{
    inUse(u"30"_s);
    tickAt(600);
    EXPECT_TRUE(lockScreen.countdown().isRunning());

    tickAt(-60);
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_TRUE(lockScreen.delayedLock().isOn());
    EXPECT_EQ(window.warning, LockScreen::CLOCK_WARNING);
    EXPECT_EQ(lockScreen.countdown().referenceTime(), START.addSecs(-60));

    // Putting the clock right again is not reported: the reference moved back with it.
    lockScreen.delayedLock().switchOff();
    tickAt(700);
    EXPECT_FALSE(lockScreen.delayedLock().isOn());
    EXPECT_EQ(window.warning, LockScreen::CLOCK_WARNING);
}

TEST_F(WatchdogTest, AClockSetBackWithinTheCountdownOnlyMakesItLonger)
{
    inUse(u"30"_s);
    tickAt(900);
    tickAt(300); // back, but still after the countdown start
    EXPECT_TRUE(lockScreen.countdown().isRunning());
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_EQ(window.warning, QString());
    tickAt(1799);
    EXPECT_TRUE(lockScreen.countdown().isRunning());
}

TEST_F(WatchdogTest, TheClockIsWatchedWhileNoCountdownRuns)
{
    lockScreen.prepare();
    lockScreen.countdown().resetReferenceTime();
    tickAt(-1);
    EXPECT_EQ(window.warning, LockScreen::CLOCK_WARNING);
    EXPECT_TRUE(lockScreen.delayedLock().isOn());
}

TEST_F(WatchdogTest, TicksWithTheLockScreensTimer)
{
    EXPECT_EQ(lockScreen.watchdogTimer().objectName(), u"Timer1"_s);
    EXPECT_EQ(lockScreen.watchdogTimer().interval(), LockScreen::WATCHDOG_INTERVAL_MS);
    // The watchdog listens to Timer1: taking the timer's connections away takes it too.
    EXPECT_TRUE(QObject::disconnect(&lockScreen.watchdogTimer(), &QTimer::timeout, &watchdog,
                                    &Watchdog::tick));
}

// The night the clocks go back: the local time falls back an hour in the middle of a usage,
// which is no clock set back; the countdown ends when its minutes have passed.
TEST_F(WatchdogTest, TheClocksGoingBackNeitherLockNorStretchTheCountdown)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    QDateTime start = QDateTime(QDate(2026, 10, 25), QTime(0, 59, 37), Qt::UTC).toTimeZone(berlin);
    clock.setNow(start); // 02:59:37 CEST
    lockScreen.countdown().resetReferenceTime();
    inUse(u"30"_s);
    for (qint64 seconds = 1; seconds < 1800; seconds += 20) {
        clock.setNow(start.addSecs(seconds));
        watchdog.tick();
        ASSERT_TRUE(lockScreen.countdown().isRunning()) << seconds;
    }
    EXPECT_EQ(window.warning, QString());
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_FALSE(lockScreen.delayedLock().isOn());

    clock.setNow(start.addSecs(1800)); // 02:29:37 CET
    watchdog.tick();
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_EQ(window.warning, QString());
}

} // namespace
