#include "client/clientcountdown.h"
#include "common/clock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QDateTime START(QDate(2026, 12, 13), QTime(13, 5, 9, 700));

struct LengthCase
{
    const char *minutes;
    qint32 seconds;
    const char *minutesSet;
};

class CountdownLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(CountdownLength, IsTheLeadingNumberTimesSixtyRoundedHalfToEven)
{
    ManualClock clock(START);
    ClientCountdown countdown(clock);
    countdown.start(QString::fromUtf8(GetParam().minutes));
    EXPECT_EQ(countdown.lengthSeconds(), GetParam().seconds);
    EXPECT_EQ(countdown.lengthMinutesText(), QString::fromUtf8(GetParam().minutesSet));
    EXPECT_TRUE(countdown.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountdownLength,
    ::testing::Values(LengthCase{"30", 1800, "30"}, LengthCase{"", 0, "0"},
                      LengthCase{"abc", 0, "0"}, LengthCase{"  45 minutes", 2700, "45"},
                      LengthCase{"1.5", 90, "2"}, LengthCase{"2.5", 150, "2"},
                      LengthCase{"3.5", 210, "4"}, LengthCase{"0.025", 2, "0"},
                      LengthCase{"0.0075", 0, "0"}, LengthCase{"-5", -300, "-5"},
                      LengthCase{"-0.1", -6, "0"},
                      LengthCase{"99999999999", std::numeric_limits<qint32>::max(), "35791394"}));

TEST(ClientCountdown, CountsWholeSecondsFromItsStartByTheClock)
{
    ManualClock clock(START);
    ClientCountdown countdown(clock);
    countdown.start(u"30"_s);
    // Both moments are taken to the second: 13:05:09.7 starts the count at 13:05:09.
    clock.advanceMilliseconds(59'500);
    EXPECT_EQ(countdown.elapsedSeconds(), 60);
    clock.advanceSeconds(1740);
    EXPECT_EQ(countdown.elapsedSeconds(), 1800);
}

TEST(ClientCountdown, ShowsItsStartAsDateAndTimeText)
{
    ManualClock clock(START);
    ClientCountdown countdown(clock);
    EXPECT_EQ(countdown.startText(), QString());
    countdown.start(u"10"_s);
    EXPECT_EQ(countdown.startText(), u"12/13/2026 1:05:09 PM"_s);
    countdown.end();
    EXPECT_FALSE(countdown.isRunning());
    EXPECT_EQ(countdown.startText(), QString());
    EXPECT_EQ(countdown.elapsedSeconds(), 0);
}

TEST(ClientCountdown, ReferenceTimeIsSetAtCreationAtEveryStartAndOnReset)
{
    ManualClock clock(START);
    ClientCountdown countdown(clock);
    EXPECT_EQ(countdown.referenceTime(), QDateTime(START.date(), QTime(13, 5, 9)));
    clock.advanceSeconds(100);
    countdown.start(u"5"_s);
    EXPECT_EQ(countdown.referenceTime(), QDateTime(START.date(), QTime(13, 6, 49)));
    clock.setNow(START.addSecs(-3600));
    countdown.resetReferenceTime();
    EXPECT_EQ(countdown.referenceTime(), QDateTime(START.date(), QTime(12, 5, 9)));
}

TEST(ClientCountdown, StartingAgainRestartsTheCount)
{
    ManualClock clock(START);
    ClientCountdown countdown(clock);
    countdown.start(u"30"_s);
    clock.advanceSeconds(600);
    countdown.start(u"10"_s);
    EXPECT_EQ(countdown.elapsedSeconds(), 0);
    EXPECT_EQ(countdown.lengthSeconds(), 600);
}

} // namespace
