// The charge of a usage under a rate schedule, minute by minute at the rate in force: period
// boundaries, midnight, pauses over a boundary and the nights the clocks change, each case
// worked out by hand. The station's own rate is 60 an hour, one a minute.

#include "server/stations/pausespans.h"
#include "server/stations/usagecharge.h"

#include "support/moneyvalue.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace kuv;

namespace {

const QTimeZone BERLIN("Europe/Berlin");
constexpr double STATION_RATE = 60;

// Weekday mornings cheaper, Friday night dearer until 02:00, weekend afternoons until
// midnight dearer, and the first hour of Sunday morning's summer time cheaper.
RateSchedule schedule()
{
    return RateSchedule({
        {{1, 2, 3, 4, 5}, QTime(8, 0), QTime(12, 0), money(30)},
        {{5}, QTime(22, 0), QTime(2, 0), money(120)},
        {{6, 7}, QTime(12, 0), QTime(0, 0), money(90)},
        {{7}, QTime(3, 0), QTime(4, 0), money(30)},
    });
}

// A moment given in UTC, seen in Berlin: unambiguous across the clock changes.
QDateTime berlin(const char *utc)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    return t.toTimeZone(BERLIN);
}

struct Pause {
    const char *fromUtc;
    const char *untilUtc;
};

struct ScheduledCase {
    const char *name;
    const char *startUtc;
    double used;
    double pauseMin;
    QList<Pause> pauses;
    bool withSchedule;
    double minimumPercent = 0;
    double setMin = 120;
    // expected
    double usedMinutes;
    double amount;
    bool mixed;
    double hourlyRate; // where one rate applied
};

void PrintTo(const ScheduledCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScheduledCharge : public ::testing::TestWithParam<ScheduledCase>
{
};

TEST_P(ScheduledCharge, ChargesEachMinuteAtTheRateInForce)
{
    const ScheduledCase &c = GetParam();
    PcRow row;
    row.start = berlin(c.startUtc);
    row.setMin = c.setMin;
    row.used = c.used;
    row.remain = c.setMin - c.used;
    row.pauseMin = c.pauseMin;
    row.ratePerHour = money(STATION_RATE);
    for (const Pause &pause : c.pauses) {
        row.pauses = PauseSpans::begun(row.pauses, berlin(pause.fromUtc));
        row.pauses = PauseSpans::ended(row.pauses, berlin(pause.untilUtc));
    }

    ChargeTerms terms;
    terms.minimumPercent = qint64(c.minimumPercent);
    terms.schedule = c.withSchedule ? schedule() : RateSchedule();
    const std::optional<UsageCharge> charge = chargeUsage(row, terms);

    ASSERT_TRUE(charge);
    EXPECT_DOUBLE_EQ(charge->usedMinutes, c.usedMinutes);
    EXPECT_EQ(charge->amount, money(c.amount));
    EXPECT_EQ(charge->mixedRate, c.mixed);
    if (!c.mixed) {
        EXPECT_EQ(charge->hourlyRate, money(c.hourlyRate));
        EXPECT_EQ(charge->ratePerMinute, money(c.hourlyRate).scaled(1, 60));
    }
}

// 2026-03-23 is a Monday; Berlin is UTC+1 until 2026-03-29 02:00, when it goes to UTC+2
// (03:00), and back to UTC+1 on 2026-10-25 at 03:00 (02:00 again).
const ScheduledCase CASES[] = {
    // Mon 07:50-08:10 without a schedule: today's charge.
    {"NoSchedule", "2026-03-23T06:50:00", 20, 0, {}, false, 0, 120, 20, 20, false, 60},
    // Mon 13:00-13:30: no period holds.
    {"OutsideEveryPeriod", "2026-03-23T12:00:00", 30, 0, {}, true, 0, 120, 30, 30, false, 60},
    // Mon 09:00-09:30: 30 minutes at 30.
    {"InsideAPeriod", "2026-03-23T08:00:00", 30, 0, {}, true, 0, 120, 30, 15, false, 30},
    // Mon 07:50-08:10: 10 at 60 (10) + 10 at 30 (5).
    {"AcrossABoundary", "2026-03-23T06:50:00", 20, 0, {}, true, 0, 120, 20, 15, true, 0},
    // Sat 01:50-02:10: Friday's night until 02:00, 10 at 120 (20), then 10 at 60 (10).
    {"FridayNightPastMidnight", "2026-03-28T00:50:00", 20, 0, {}, true, 0, 120, 20, 30, true, 0},
    // Sun 23:50 - Mon 00:10 (2026-03-22/23, winter time): 10 at 90 (15), then Monday 10 at 60 (10).
    {"MidnightEndsTheWeekendRate", "2026-03-22T22:50:00", 20, 0, {}, true, 0, 120, 20, 25, true, 0},
    // Mon 07:40-08:20, paused 07:55-08:15: 15 at 60 (15) + 5 at 30 (2.5).
    {"PauseOverTheBoundary", "2026-03-23T06:40:00", 40, 20, {{"2026-03-23T06:55:00", "2026-03-23T07:15:00"}},
     true, 0, 120, 20, 17.5, true, 0},
    // Mon 07:50-08:20, paused 07:50-08:00: the boundary passes in the pause, 20 at 30 (10).
    {"BoundaryInsideThePause", "2026-03-23T06:50:00", 30, 10, {{"2026-03-23T06:50:00", "2026-03-23T07:00:00"}},
     true, 0, 120, 20, 10, false, 30},
    // Sun 01:50 CET, 20 minutes: 01:50-02:00 at 60 (10), then 03:00-03:10 summer time at 30 (5).
    {"ClocksGoForward", "2026-03-29T00:50:00", 20, 0, {}, true, 0, 120, 20, 15, true, 0},
    // Sun 02:50 summer time, 20 minutes: 02:50-03:00, then 02:00-02:10 winter time, all at 60.
    {"ClocksGoBack", "2026-10-25T00:50:00", 20, 0, {}, true, 0, 120, 20, 20, false, 60},
    // Mon 07:50-08:10 at a 50 % minimum: half an hour at the first minute's rate (30).
    {"MinimumChargeAcrossABoundary", "2026-03-23T06:50:00", 20, 0, {}, true, 50, 120, 20, 30, true, 0},
    // Mon 09:00-09:20 at a 50 % minimum: half an hour at 30 (15).
    {"MinimumChargeInsideAPeriod", "2026-03-23T08:00:00", 20, 0, {}, true, 50, 120, 20, 15, false, 30},
    // Mon 07:50, 40 used of 30 bought: the 30 bought, 10 at 60 (10) + 20 at 30 (10).
    {"PastTheEndChargesBoughtMinutes", "2026-03-23T06:50:00", 40, 0, {}, true, 0, 30, 30, 20, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Schedule, ScheduledCharge, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The night the clocks go back the hour after 02:00 (Berlin) or 01:00 (New York) comes twice,
// and START's local text names two instants. The usage keeps the instant it began, so the
// schedule, 10 an hour for that hour of the night, is walked from the real start: the first
// run of the hour is charged at 10 as much as the second. START as read back is the other
// run of the hour, as a reader of the text alone may take it.
struct RepeatedHourCase {
    const char *name;
    const char *zone;
    QTime cheapFrom;      // the hour at 10, Sunday night
    const char *startUtc; // the instant the usage began
    const char *readUtc;  // the instant START's text is read as
    double used;
    double amount; // station rate 30 an hour outside the cheap hour
    bool mixed;
};

void PrintTo(const RepeatedHourCase &c, std::ostream *os)
{
    *os << c.name;
}

class RepeatedHour : public ::testing::TestWithParam<RepeatedHourCase>
{
};

TEST_P(RepeatedHour, WalksTheScheduleFromTheRealStart)
{
    const RepeatedHourCase &c = GetParam();
    const QTimeZone zone(c.zone);
    const auto at = [&](const char *utc) {
        QDateTime t = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
        t.setTimeZone(QTimeZone::utc());
        return t.toTimeZone(zone);
    };
    PcRow row;
    row.start = at(c.readUtc);
    row.pauses = PauseSpans::startedAt(at(c.startUtc));
    row.setMin = 200;
    row.used = c.used;
    row.remain = row.setMin - c.used;
    row.ratePerHour = money(30);
    ChargeTerms terms;
    terms.schedule = RateSchedule({{{7}, c.cheapFrom, c.cheapFrom.addSecs(3600), money(10)}});

    const std::optional<UsageCharge> charge = chargeUsage(row, terms);

    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->amount, money(c.amount));
    EXPECT_EQ(charge->mixedRate, c.mixed);
}

// Berlin goes back at 01:00 UTC on 2026-10-25 (03:00 CEST to 02:00 CET), New York at 06:00
// UTC on 2026-11-01 (02:00 EDT to 01:00 EST).
const RepeatedHourCase REPEATED_HOUR_CASES[] = {
    // 02:30 CEST to 03:10 CET, 100 minutes: 30 + 60 at 10, then 10 at 30: 15 + 5.
    {"BerlinFirstRun", "Europe/Berlin", QTime(2, 0), "2026-10-25T00:30:00", "2026-10-25T01:30:00",
     100, 20, true},
    // 02:30 CET to 03:10 CET, 40 minutes: 30 at 10, 10 at 30.
    {"BerlinSecondRun", "Europe/Berlin", QTime(2, 0), "2026-10-25T01:30:00", "2026-10-25T00:30:00",
     40, 10, true},
    // 01:30 EDT to 02:10 EST, 100 minutes.
    {"NewYorkFirstRun", "America/New_York", QTime(1, 0), "2026-11-01T05:30:00",
     "2026-11-01T06:30:00", 100, 20, true},
    // 01:30 EST, 20 minutes, all in the cheap hour.
    {"NewYorkSecondRun", "America/New_York", QTime(1, 0), "2026-11-01T06:30:00",
     "2026-11-01T05:30:00", 20, 3.3333, false},
};

INSTANTIATE_TEST_SUITE_P(ClocksGoBack, RepeatedHour, ::testing::ValuesIn(REPEATED_HOUR_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScheduledCharge, MembersAndTicketsAreNeverPricedByTheSchedule)
{
    PcRow row;
    row.start = berlin("2026-03-23T08:00:00"); // Monday 09:00, inside the 30-an-hour period
    row.setMin = 999999;
    row.used = 70;
    row.remain = row.setMin - row.used;
    row.memberFlag = 1;
    ChargeTerms terms;
    terms.schedule = schedule();
    for (const double stationRate : {0.0, 60.0}) {
        SCOPED_TRACE(stationRate);
        row.ratePerHour = money(stationRate);
        const std::optional<UsageCharge> charge = chargeUsage(row, terms);
        ASSERT_TRUE(charge);
        EXPECT_DOUBLE_EQ(charge->usedMinutes, 70);
        EXPECT_EQ(charge->amount, money(stationRate * 70 / 60));
        EXPECT_FALSE(charge->mixedRate);
    }
}

struct PeriodCase {
    const char *name;
    const char *days;
    const char *from;
    const char *to;
    bool valid;
};

TEST(RatePeriodText, DaysAndTimesAreReadOnlyInTheirForm)
{
    const PeriodCase cases[] = {
        {"Weekdays", "12345", "08:00", "12:00", true},
        {"UnsortedDays", "71", "22:00", "06:00", true},
        {"DayEight", "8", "08:00", "12:00", false},
        {"DayTwice", "11", "08:00", "12:00", false},
        {"NoDay", "", "08:00", "12:00", false},
        {"HourPastTheDay", "1", "24:00", "12:00", false},
        {"TimeWithoutMinutes", "1", "8", "12:00", false},
    };
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool read = parseDays(QLatin1String(c.days)) && parseTimeOfDay(QLatin1String(c.from))
                          && parseTimeOfDay(QLatin1String(c.to));
        EXPECT_EQ(read, c.valid);
    }
    EXPECT_EQ(daysText(*parseDays(QStringLiteral("71"))), QStringLiteral("17"));
}

} // namespace
