#include "client/clientcountdown.h"
#include "support/manualclock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

// The 700 ms show that fractions are dropped: a reading that rounded would give 13:05:10 instead
// of 13:05:09.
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
    // A length of zero or below still leaves the countdown running.
    EXPECT_TRUE(countdown.isRunning());
}

// Halves go to the even neighbour: 1.5 and 2.5 minutes both read "2" and 3.5 reads "4", while the
// seconds stay exact at 90, 150 and 210. Seconds are rounded too: 0.025 minutes is 1.5 s and
// becomes 2, 0.0075 is 0.45 s and becomes 0. Also, -0.1 must read "0", not "-0", and a length too
// big for qint32 stops at 2147483647, which is 35791394 minutes.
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
    // The clock goes back an hour, and the reference must follow it to 12:05:09 instead of keeping
    // the latest moment seen.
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

struct ZoneCase {
    const char *name;
    const char *zone;
    const char *startUtc; // when "START" arrives
    qint64 afterSeconds;  // how far the clock then moves on
};

class CountdownAcrossAChange : public ::testing::TestWithParam<ZoneCase>
{
};

// The count is the seconds that passed, whatever the local time of day does meanwhile.
TEST_P(CountdownAcrossAChange, CountsTheSecondsThatPassed)
{
    const ZoneCase &c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    QDateTime start = QDateTime::fromString(QString::fromLatin1(c.startUtc), Qt::ISODate);
    // The text carries no offset and is parsed as local time; this keeps its digits and declares
    // them UTC, whatever zone the test machine uses.
    start.setTimeZone(QTimeZone::utc());
    ManualClock clock(start.toTimeZone(zone).addMSecs(400));
    ClientCountdown countdown(clock);
    countdown.start(u"30"_s);
    for (qint64 step = 0; step < c.afterSeconds; step += 20) {
        clock.advanceSeconds(qMin<qint64>(20, c.afterSeconds - step));
        EXPECT_EQ(countdown.elapsedSeconds(), qMin<qint64>(step + 20, c.afterSeconds))
            << clock.now().toString(Qt::ISODateWithMs).toStdString();
    }
}

// BerlinBack reaches the change after 23 s, so its second step of 20 s crosses it. The last case
// starts at 01:55 EST, five minutes before New York jumps to 03:00 EDT.
INSTANTIATE_TEST_SUITE_P(
    Zones, CountdownAcrossAChange,
    ::testing::Values(
        // 02:59:37 CEST, then the clocks go back to 02:00 CET.
        ZoneCase{"BerlinBack", "Europe/Berlin", "2026-10-25T00:59:37", 1800},
        // 02:10 CET, in the repeated hour's second pass.
        ZoneCase{"BerlinBackSecondPass", "Europe/Berlin", "2026-10-25T01:10:00", 1800},
        // 01:59:40 CET, then forward to 03:00 CEST.
        ZoneCase{"BerlinForward", "Europe/Berlin", "2026-03-29T00:59:40", 1800},
        // 01:50 EDT, then back to 01:00 EST.
        ZoneCase{"NewYorkBack", "America/New_York", "2026-11-01T05:50:00", 1800},
        ZoneCase{"NewYorkForward", "America/New_York", "2026-03-08T06:55:00", 1800}),
    [](const ::testing::TestParamInfo<ZoneCase> &info) { return std::string(info.param.name); });

} // namespace
