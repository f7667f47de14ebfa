#include "client/delayedlocktimer.h"
#include "support/manualclock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kuvclient;

namespace {

const QDateTime START(QDate(2026, 12, 13), QTime(20, 0, 0));

class DelayedLockTimerTest : public ::testing::Test
{
protected:
    ManualClock clock{START};
    DelayedLockTimer lock{clock};
    QSignalSpy due{&lock, &DelayedLockTimer::due};

    void after(int seconds)
    {
        clock.advanceSeconds(seconds);
        lock.tick();
    }
};

TEST_F(DelayedLockTimerTest, FallsDueSixtySecondsAfterItIsSwitchedOnAndOnlyOnce)
{
    lock.switchOn();
    after(59);
    EXPECT_EQ(due.count(), 0);
    EXPECT_TRUE(lock.isOn());
    after(1);
    EXPECT_EQ(due.count(), 1);
    EXPECT_FALSE(lock.isOn());
    after(120);
    EXPECT_EQ(due.count(), 1);
}

TEST_F(DelayedLockTimerTest, SwitchingOnAgainKeepsTheFirstMoment)
{
    lock.switchOn();
    after(40);
    lock.switchOn();
    after(20);
    EXPECT_EQ(due.count(), 1);
}

TEST_F(DelayedLockTimerTest, SwitchingOffCancelsIt)
{
    lock.switchOn();
    after(30);
    lock.switchOff();
    after(60);
    EXPECT_EQ(due.count(), 0);
    EXPECT_FALSE(lock.isOn());
}

TEST_F(DelayedLockTimerTest, StillFallsDueWhenTheClockIsSetBack)
{
    lock.switchOn();
    after(30);
    // The 30 s already counted survive the jump back by a day, and the jump itself adds nothing:
    // 29 s more make 59, and the next second makes it due.
    clock.setNow(START.addDays(-1));
    lock.tick();
    EXPECT_EQ(due.count(), 0);
    after(29);
    EXPECT_EQ(due.count(), 0);
    after(1);
    EXPECT_EQ(due.count(), 1);
}

TEST_F(DelayedLockTimerTest, NothingFallsDueWhileOff)
{
    after(3600);
    EXPECT_EQ(due.count(), 0);
}

} // namespace
