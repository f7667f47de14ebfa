// Elapsed time between stored local moments and the clock, across the nights the clocks go
// forward and back, in two zones.

#include "server/stations/storedmoment.h"
#include "server/stations/timeupdate.h"
#include "support/qtprinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

struct ElapsedCase {
    const char *name;
    const char *zone;
    const char *start;   // as the PC table stores it, local time
    const char *nowUtc;  // the clock's instant
    qint64 counted;      // seconds an earlier reading counted from the start (USED × 60)
    qint64 elapsed;
};

QDateTime utc(const char *text)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    when.setTimeZone(QTimeZone::utc());
    return when;
}

// The clock's reading in the zone, as a tick takes it.
StoredMoment clockAt(const char *nowUtc, const QTimeZone &zone)
{
    return StoredMoment::of(utc(nowUtc).toTimeZone(zone));
}

class ElapsedAcrossChanges : public ::testing::TestWithParam<ElapsedCase>
{
};

TEST_P(ElapsedAcrossChanges, CountsTheSecondsThatPassed)
{
    const ElapsedCase &c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    const auto start = StoredMoment::read(QString::fromLatin1(c.start), LocalZone(zone));
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(elapsedSeconds(*start, clockAt(c.nowUtc, zone), c.counted), c.elapsed);
}

const ElapsedCase ELAPSED_CASES[] = {
    // Berlin, 2026-03-29: 02:00 CET becomes 03:00 CEST (01:00 UTC).
    {"BerlinForwardAcrossTheChange", "Europe/Berlin", "2026-03-29 01:59:40", "2026-03-29T01:00:20", 0, 40},
    {"BerlinForwardHalfAnHourOn", "Europe/Berlin", "2026-03-29 01:59:40", "2026-03-29T01:30:00", 1500, 1820},
    {"BerlinSkippedHourReadByTheOffsetBefore", "Europe/Berlin", "2026-03-29 02:30:00", "2026-03-29T01:31:00", 0, 60},
    // Berlin, 2026-10-25: 03:00 CEST becomes 02:00 CET (01:00 UTC); 02:00-02:59 comes twice.
    {"BerlinBackJustAfterTheChange", "Europe/Berlin", "2026-10-25 02:59:35", "2026-10-25T01:00:15", 0, 40},
    {"BerlinBackStartedInTheFirstPassAnHourOn", "Europe/Berlin", "2026-10-25 02:59:35", "2026-10-25T02:10:00", 4180, 4225},
    {"BerlinBackStartedInTheFirstPassStillInTheSecond", "Europe/Berlin", "2026-10-25 02:30:00", "2026-10-25T01:40:00", 4180, 4200},
    {"BerlinBackStartedInTheSecondPass", "Europe/Berlin", "2026-10-25 02:10:00", "2026-10-25T01:10:20", 0, 20},
    {"BerlinBackStartedInTheSecondPassAnHourOn", "Europe/Berlin", "2026-10-25 02:10:00", "2026-10-25T02:30:00", 4780, 4800},
    {"BerlinClockBehindTheStart", "Europe/Berlin", "2026-10-25 10:00:00", "2026-10-25T08:59:00", 0, -60},
    // New York, 2026-03-08: 02:00 EST becomes 03:00 EDT (07:00 UTC).
    {"NewYorkForwardAcrossTheChange", "America/New_York", "2026-03-08 01:59:50", "2026-03-08T07:00:10", 0, 20},
    {"NewYorkForwardTwoHoursOn", "America/New_York", "2026-03-08 01:00:00", "2026-03-08T08:00:00", 7000, 7200},
    // New York, 2026-11-01: 02:00 EDT becomes 01:00 EST (06:00 UTC); 01:00-01:59 comes twice.
    {"NewYorkBackJustAfterTheChange", "America/New_York", "2026-11-01 01:59:30", "2026-11-01T06:00:30", 0, 60},
    {"NewYorkBackStartedInTheFirstPassAnHourOn", "America/New_York", "2026-11-01 01:59:30", "2026-11-01T07:05:30", 3900, 3960},
    {"NewYorkBackStartedInTheSecondPass", "America/New_York", "2026-11-01 01:20:00", "2026-11-01T06:20:30", 0, 30},
    {"NewYorkOrdinaryDay", "America/New_York", "2026-07-04 23:59:30", "2026-07-05T04:01:35", 120, 125},
};

INSTANTIATE_TEST_SUITE_P(Zones, ElapsedAcrossChanges, ::testing::ValuesIn(ELAPSED_CASES),
                         [](const ::testing::TestParamInfo<ElapsedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(StoredMoment, ARepeatedLocalTimeNamesBothInstantsAndOthersOne)
{
    const QTimeZone berlin("Europe/Berlin");
    const auto repeated = StoredMoment::read(QStringLiteral("2026-10-25 02:30:00"), LocalZone(berlin));
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->earliest, utc("2026-10-25T00:30:00").toSecsSinceEpoch());
    EXPECT_EQ(repeated->latest, utc("2026-10-25T01:30:00").toSecsSinceEpoch());
    const auto ordinary = StoredMoment::read(QStringLiteral("2026-10-25 03:30:00"), LocalZone(berlin));
    ASSERT_TRUE(ordinary.has_value());
    EXPECT_FALSE(ordinary->ambiguous());
    EXPECT_EQ(ordinary->earliest, utc("2026-10-25T02:30:00").toSecsSinceEpoch());
    // A reading of the clock stores the text of its own time.
    EXPECT_EQ(clockAt("2026-10-25T01:30:00", berlin).text, QStringLiteral("2026-10-25 02:30:00"));
}

// The tick: a usage started in the first pass of the repeated hour goes on counting from its
// START after the clocks went back, by the USED of the tick before.
TEST(StoredMoment, TheTickCountsAUsageAcrossTheNightTheClocksGoBack)
{
    const QTimeZone berlin("Europe/Berlin");
    RunningUsage usage{7, *StoredMoment::read(QStringLiteral("2026-10-25 02:59:35"), LocalZone(berlin)),
                       std::nullopt, 30, 0};
    const char *ticks[][2] = {
        {"2026-10-25T00:59:55", "0.33"},  // 02:59:55 CEST
        {"2026-10-25T01:00:15", "0.67"},  // 02:00:15 CET
        {"2026-10-25T01:30:15", "30.67"}, // 02:30:15 CET: the hour's local text again
        {"2026-10-25T02:04:35", "65"},    // 03:04:35 CET
    };
    for (const auto &[nowUtc, used] : ticks) {
        const TimeUpdate update = timeUpdate(usage, clockAt(nowUtc, berlin));
        EXPECT_EQ(update.usedMinutes, QString::fromLatin1(used).toDouble()) << nowUtc;
        usage.used = update.usedMinutes;
    }
}

} // namespace
