// The corner window's logic: the time as H:MM from the station's own countdown, the warnings
// at 5 and 1 minute left (spoken only when SpeakWarnings is 1), the window's life with the
// lock screen, and the one call a minute.

#include "client/customerprograms.h"
#include "client/lockscreen.h"
#include "support/recordingshell.h"
#include "client/timeleft.h"
#include "client/timeleftpresenter.h"
#include "client/timeleftview.h"
#include "client/warningvoice.h"
#include "client/watchdog.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "support/fakelockscreenwindow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using Warning = TimeLeft::Warning;
using Kind = TimeLeft::Kind;

// Time left rounds up to the next whole minute and time used rounds down. With 419 s left the
// clock still says 0:07 and with 301 s 0:06, while 65 minutes 59 seconds used reads 1:05. Elapsed
// time past the length stays at 0:00 instead of going negative. A length of 600 minutes still
// counts down, but 9950 minutes is treated as open-ended.
TEST(TimeLeft, ReadsTheCountdownAsHoursAndMinutes)
{
    const struct {
        const char *name;
        qint64 lengthSeconds;
        qint64 elapsedSeconds;
        TimeLeft reading;
    } cases[] = {
        {"seven minutes just started", 7 * 60, 0, {Kind::Left, u"0:07"_s, Warning::None}},
        {"a part minute counts whole", 7 * 60, 1, {Kind::Left, u"0:07"_s, Warning::None}},
        {"two hours five", 125 * 60, 0, {Kind::Left, u"2:05"_s, Warning::None}},
        {"five minutes left", 7 * 60, 2 * 60, {Kind::Left, u"0:05"_s, Warning::FiveMinutes}},
        {"just over five", 7 * 60, 2 * 60 - 1, {Kind::Left, u"0:06"_s, Warning::None}},
        {"one minute left", 7 * 60, 6 * 60, {Kind::Left, u"0:01"_s, Warning::OneMinute}},
        {"over", 7 * 60, 7 * 60, {Kind::Left, u"0:00"_s, Warning::OneMinute}},
        {"long over", 7 * 60, 3600, {Kind::Left, u"0:00"_s, Warning::OneMinute}},
        {"open-ended shows the time used", 999999 * 60, 65 * 60 + 59,
         {Kind::Used, u"1:05"_s, Warning::None}},
        {"a walk-in's open time shows the time used", 9999 * 60, 65 * 60,
         {Kind::Used, u"1:05"_s, Warning::None}},
        {"what is left of open time after a pause is still open", 9950 * 60, 60,
         {Kind::Used, u"0:01"_s, Warning::None}},
        {"a long usage that was sold shows its time left", 600 * 60, 0, {Kind::Left, u"10:00"_s, Warning::None}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeLeft::of(c.lengthSeconds, c.elapsedSeconds), c.reading) << c.name;
}

// next() remembers what it has given, so a reading inside a warning range yields the warning only
// the first time: 300 s gives the five-minute one, 200 s gives nothing. A usage that starts at 180
// s gets the five-minute warning at once. A jump from 600 s to 50 s gives just the one-minute
// warning, and the skipped one does not follow at 40 s.
TEST(TimeLeftWarnings, EachWarningComesOncePerUsage)
{
    const struct {
        const char *name;
        QList<qint64> secondsLeft;
        QList<Warning> given;
    } cases[] = {
        {"counting down", {400, 300, 200, 60, 30, 0},
         {Warning::None, Warning::FiveMinutes, Warning::None, Warning::OneMinute, Warning::None, Warning::None}},
        {"a usage of three minutes", {180, 60},
         {Warning::FiveMinutes, Warning::OneMinute}},
        {"the clock moved past both", {600, 50, 40}, {Warning::None, Warning::OneMinute, Warning::None}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case, because the memory of given warnings lives in it and would
        // otherwise carry over.
        TimeLeftWarnings warnings;
        QList<Warning> given;
        // The seconds left are passed as the length with nothing elapsed, which gives the same
        // reading as a longer usage partly used.
        for (qint64 left : c.secondsLeft)
            given << warnings.next(TimeLeft::of(left, 0));
        EXPECT_EQ(given, c.given);
    }
    TimeLeftWarnings open;
    EXPECT_EQ(open.next(TimeLeft::of(999999 * 60, 0)), Warning::None);
}

// Stands in for the corner window. It keeps the latest values for checks of the present state and
// lists for checks of what happened on the way.
class RecordingTimeLeftView : public TimeLeftView
{
public:
    void showTime(const TimeLeft &reading, const QString &member) override
    {
        shown = true;
        readings << reading;
        clock = reading.clock;
        warning = reading.warning;
        this->member = member;
    }
    // Only the flag drops; clock, warning and readings keep their last values, so a test must look
    // at shown before it trusts them.
    void hideTime() override { shown = false; }
    void showNotice(const QString &text) override { notices << text; }
    void setCallEnabled(bool enabled) override { callEnabled = enabled; }
    void setTrayTip(const QString &text) override { trayTip = text; }

    bool shown = false;
    QList<TimeLeft> readings; // every one shown
    QString clock;
    Warning warning = Warning::None;
    QString member;
    QStringList notices;
    // Starts as true, so a test that reads false knows the presenter switched it off.
    bool callEnabled = true;
    QString trayTip;
};

// The presenter owns the voice through a unique_ptr, so the spoken texts go to a list outside it
// that the test can still read.
class RecordingVoice : public WarningVoice
{
public:
    explicit RecordingVoice(QStringList &said)
        : m_said(said)
    {
    }
    void say(const QString &text) override { m_said << text; }

private:
    // A reference, so the list must outlive the voice; the fixture declares said before the
    // presenter for this.
    QStringList &m_said;
};

// Nothing here runs on a timer: a test moves the manual clock, then calls watchdog.tick() to let
// the countdown end and presenter.refresh() to update the view. Starting a usage and raising the
// lock reach the view without a refresh.
class TimeLeftPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        lockScreen.prepare();
    }

    // Taking the lock down is not enough to show the corner window; the countdown started after it
    // makes this a usage.
    void startUsage(const QString &minutes)
    {
        lockScreen.HideLockScreen();
        lockScreen.StartCountdown(minutes);
    }

    // The station's part of Stop and of a transfer's source: the countdown ends and the
    // station freezes for the minute before its lock.
    void lock()
    {
        lockScreen.switchDelayedLock(StationActions::DelayedLock::On);
        lockScreen.clearMemberUserName();
        lockScreen.endCountdown();
        lockScreen.FreezeAllWindow();
    }

    // The ticks of the frozen minute after a countdown ended, the delayed lock not yet come.
    void tickThroughTheFrozenMinute()
    {
        // Starting at 1 and stopping below DELAY_SECONDS makes one tick fewer than the delay. The
        // tick comes before the refresh, so the presenter reads the state the watchdog has just
        // left.
        for (int second = 1; second < DelayedLockTimer::DELAY_SECONDS; ++second) {
            clock.advanceSeconds(1);
            watchdog.tick();
            presenter.refresh();
        }
    }

    // Writes to the same registry object the presenter was given, so a value set between two
    // usages counts for the next one.
    void speakWarnings(qint32 value)
    {
        registry.fSaveSettingLong(ctlReg::HKEY_LOCAL_MACHINE, CustomerPrograms::SETTINGS_KEY,
                                  TimeLeftPresenter::SPEAK_WARNINGS, value);
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // registry file lies in it, and the lock screen, view and said come before the presenter that
    // refers to them.
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9))};
    RecordingShell shell;
    FakeLockScreenWindow window;
    ctlReg registry{folder.filePath(u"registry.reg"_s)};
    LockScreen lockScreen{window, shell, clock, registry, folder.path()};
    RecordingTimeLeftView view;
    QStringList said;
    TimeLeftPresenter presenter{lockScreen, view, registry, clock, std::make_unique<RecordingVoice>(said)};
    Watchdog watchdog{lockScreen, clock};
};

// Stop or a transfer ends the usage at the counter's word, not by its time running out: the
// corner window goes at once, with no warning shown or spoken and no red 0:00, through the
// frozen minute before the lock.
TEST_F(TimeLeftPresenterTest, AUsageStoppedBeforeItsTimeGoesWithoutAWarning)
{
    // The used times leave 1500 s, 240 s and 30 s of the 30 minutes, so the stop falls before the
    // warnings, after the first and after both thresholds.
    const struct {
        const char *name;
        QString minutes;
        qint64 usedSeconds;
    } cases[] = {
        {"25 minutes left", u"30"_s, 5 * 60},
        {"inside the last five minutes", u"30"_s, 26 * 60},
        {"inside the last minute", u"30"_s, 29 * 60 + 30},
        {"open-ended", u"999999"_s, 3600},
    };
    // Speaking is switched on so that a wrong warning would show up in said as well as in the
    // notices.
    speakWarnings(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startUsage(c.minutes);
        clock.advanceSeconds(c.usedSeconds);
        presenter.refresh();
        ASSERT_TRUE(view.shown);
        // Compared with a snapshot, not with an empty list, because the refresh above may rightly
        // warn: with 240 s left it gives the five-minute notice.
        const QStringList noticesBefore = view.notices;
        const QStringList saidBefore = said;
        view.readings.clear();

        lock();
        // No refresh has run since lock(), so the window has to go on the countdown's end itself.
        EXPECT_FALSE(view.shown);
        EXPECT_EQ(view.trayTip, TimeLeftPresenter::TRAY_TIP);
        tickThroughTheFrozenMinute();
        EXPECT_FALSE(view.shown);
        EXPECT_TRUE(view.readings.isEmpty());
        EXPECT_EQ(view.notices, noticesBefore);
        EXPECT_EQ(said, saidBefore);
        // The lock is still down here, so the window is missing because the usage ended and not
        // because the lock covers it.
        EXPECT_EQ(lockScreen.lockState(), LockScreen::LockState::Hide);
        lockScreen.ShowLockScreen();
    }
}

// Time that runs out on its own shows 0:00 in red through the frozen minute; the warnings
// were for the customer still at work, so none comes now, even where the clock jumped past
// the last minute.
TEST_F(TimeLeftPresenterTest, TimeRunOutShowsZeroUntilTheLockWithoutALateWarning)
{
    const struct {
        // Steps of 30 s land exactly on 300 s and 60 s left, so both notices come. One step of 660
        // s passes the end of the 600 s usage at once, and neither does.
        const char *name;
        qint64 secondsPerStep;
        QStringList notices;
    } cases[] = {
        {"counted down", 30, {TimeLeftPresenter::FIVE_MINUTES_LEFT, TimeLeftPresenter::ONE_MINUTE_LEFT}},
        {"the clock jumped past the end", 11 * 60, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.notices.clear();
        startUsage(u"10"_s);
        // The watchdog's tick ends the countdown, and the refresh in the same pass then shows the
        // presenter a usage that has run out.
        while (lockScreen.countdown().isRunning()) {
            clock.advanceSeconds(c.secondsPerStep);
            watchdog.tick();
            presenter.refresh();
        }
        EXPECT_EQ(view.notices, c.notices);
        tickThroughTheFrozenMinute();
        EXPECT_TRUE(view.shown);
        EXPECT_EQ(view.clock, u"0:00"_s);
        EXPECT_EQ(view.warning, Warning::OneMinute);
        EXPECT_EQ(view.notices, c.notices);
        lockScreen.ShowLockScreen();
        EXPECT_FALSE(view.shown);
    }
}

// A REFRESH takes the lock down for a second with no usage: no corner window comes.
TEST_F(TimeLeftPresenterTest, TheLockTakenDownWithoutAUsageShowsNoWindow)
{
    startUsage(u"1"_s);
    clock.advanceSeconds(60);
    watchdog.tick();
    lockScreen.ShowLockScreen();
    // The minute has been used up and the lock has been up since, so the finished usage must not
    // come back as 0:00.
    lockScreen.HideLockScreen();
    presenter.refresh();
    EXPECT_FALSE(view.shown);
}

TEST_F(TimeLeftPresenterTest, ShowsTheUsageWhileTheLockIsDownAndWarnsAtFiveAndOneMinute)
{
    presenter.refresh();
    EXPECT_FALSE(view.shown);

    startUsage(u"7"_s);
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.clock, u"0:07"_s);
    EXPECT_EQ(view.trayTip, u"Time left 0:07"_s);
    EXPECT_TRUE(view.notices.isEmpty());

    clock.advanceSeconds(2 * 60);
    presenter.refresh();
    EXPECT_EQ(view.clock, u"0:05"_s);
    EXPECT_EQ(view.warning, Warning::FiveMinutes);
    clock.advanceSeconds(4 * 60);
    presenter.refresh();
    // A second refresh at the same moment must not repeat the one-minute notice.
    presenter.refresh();
    EXPECT_EQ(view.notices, (QStringList{TimeLeftPresenter::FIVE_MINUTES_LEFT, TimeLeftPresenter::ONE_MINUTE_LEFT}));
    // Nothing is said unless the station is set to speak.
    EXPECT_TRUE(said.isEmpty());

    lockScreen.ShowLockScreen();
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.trayTip, TimeLeftPresenter::TRAY_TIP);
}

TEST_F(TimeLeftPresenterTest, SpeaksTheWarningsOnlyWhenSpeakWarningsIsOne)
{
    // The order matters: the registry keeps its value from case to case, so the case with no
    // setting has to come first.
    const struct {
        std::optional<qint32> setting;
        QStringList said;
    } cases[] = {
        {std::nullopt, {}},
        {0, {}},
        {2, {}},
        {1, {TimeLeftPresenter::FIVE_MINUTES_LEFT}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting.value_or(-1));
        said.clear();
        if (c.setting)
            speakWarnings(*c.setting);
        // Five minutes is exactly the first threshold, so the warning is due as the usage starts,
        // without moving the clock.
        startUsage(u"5"_s);
        EXPECT_EQ(said, c.said);
        // Raising the lock ends the usage; the next one can then warn again, which the last case
        // depends on.
        lockScreen.ShowLockScreen();
    }
}

TEST_F(TimeLeftPresenterTest, AnOpenEndedMembersUsageShowsTheTimeUsedAndTheName)
{
    startUsage(u"999999"_s);
    // The name is set after the start because a new usage begins without one.
    presenter.setMember(u"maria"_s);
    clock.advanceSeconds(75 * 60);
    presenter.refresh();
    EXPECT_EQ(view.clock, u"1:15"_s);
    EXPECT_EQ(view.member, u"maria"_s);
    EXPECT_EQ(view.trayTip, u"Time used 1:15 - maria"_s);
    EXPECT_TRUE(view.notices.isEmpty());

    // The next usage is anonymous until a login says otherwise.
    lockScreen.ShowLockScreen();
    startUsage(u"30"_s);
    EXPECT_EQ(view.member, QString());
}

TEST_F(TimeLeftPresenterTest, TheStaffCanBeCalledOnceAMinute)
{
    startUsage(u"60"_s);
    EXPECT_TRUE(presenter.takeCall());
    EXPECT_FALSE(view.callEnabled);
    clock.advanceSeconds(59);
    presenter.refresh();
    EXPECT_FALSE(view.callEnabled);
    // A refused call does not start the minute anew: one second later, 60 s after the first call,
    // the button is back.
    EXPECT_FALSE(presenter.takeCall());
    clock.advanceSeconds(1);
    presenter.refresh();
    EXPECT_TRUE(view.callEnabled);
    EXPECT_TRUE(presenter.takeCall());

    // A call the server never heard may be made again at once.
    presenter.callFailed();
    // The clock has not moved since the last call, so only callFailed() can have enabled the
    // button again.
    EXPECT_TRUE(view.callEnabled);
    EXPECT_EQ(view.notices.last(), TimeLeftPresenter::CALL_FAILED);
    EXPECT_TRUE(presenter.takeCall());
}

} // namespace
