// The server program charging a usage across the nights the clocks change, its clock moved
// by libfaketime: a start in either run of the repeated hour is walked through the rate
// schedule from its real start, and a server that is down across the change counts the
// minutes that really passed when it is started again, however long it was down.

#include "support/fakeclock.h"
#include "support/onestationcafe.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
constexpr int STATION_RATE = 30;
constexpr double CHEAP_RATE = 10;

double minutesBetween(const char *from, const char *until)
{
    return double(utcMoment(from).secsTo(utcMoment(until))) / 60;
}

struct ChangeCase {
    const char *name;
    const char *zone;
    const char *cheapFrom; // Sunday's hour at CHEAP_RATE, "HH:MM"; nullptr for no schedule
    const char *startUtc;
    const char *downUtc; // the server stops here and starts again at upUtc; nullptr: no outage
    const char *upUtc;
    const char *stopUtc;
    double usedMinutes; // USEDMINS of the record
    double amount;      // AMOUNT, worked out by hand
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClockChangeCharge : public ::testing::TestWithParam<ChangeCase>
{
protected:
    void SetUp() override
    {
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_NO_FATAL_FAILURE(cafe.prepare(300));
        ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"RATEPERHR"_s, u"0"_s));
        if (const char *from = GetParam().cheapFrom) {
            const QTime start = QTime::fromString(QString::fromLatin1(from), u"HH:mm"_s);
            cafe.exec(u"INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE) VALUES ('7', ?, ?, ?)"_s,
                      {start.toString(u"HH:mm"_s), start.addSecs(3600).toString(u"HH:mm"_s), CHEAP_RATE});
        }
    }

    std::unique_ptr<ProgramProcess> startServer()
    {
        auto kuv = std::make_unique<ProgramProcess>(
            KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s},
            clock.environment(QString::fromLatin1(GetParam().zone)));
        EXPECT_TRUE(kuv->waitForStderr(u"kuv: started"_s)) << kuv->standardError().toStdString();
        return kuv;
    }

    static void stopServer(ProgramProcess &kuv)
    {
        kuv.sendSignal(SIGTERM);
        EXPECT_EQ(kuv.waitForExit(), 0);
    }

    static void onStation(const QString &button) { OneStationCafe::onStation(button, STATION_RATE); }
    QVariant station(const char *column) const { return cafe.station(column); }

    // The clock moves to `when`; the first tick after shows the minutes since `since`.
    void countsUntil(const char *when, const char *since)
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(clock.moveTo(utcMoment(when)));
        const double expected = minutesBetween(since, when);
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] { return std::abs(station("USED").toDouble() - expected) <= 0.25; }, 10000))
            << "USED " << station("USED").toDouble() << ", expected " << expected;
    }

    OneStationCafe cafe;
    FakeClock clock{QDateTime::currentDateTimeUtc()};
};

TEST_P(ClockChangeCharge, ChargesTheRealMinutesAtTheRatesInForce)
{
    const ChangeCase &c = GetParam();
    ASSERT_TRUE(clock.moveTo(utcMoment(c.startUtc)));
    std::unique_ptr<ProgramProcess> kuv = startServer();
    onStation(u"Start"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !station("START").isNull(); }, 10000))
        << kuv->standardError().toStdString();

    if (c.downUtc) {
        countsUntil(c.downUtc, c.startUtc);
        stopServer(*kuv);
        ASSERT_TRUE(clock.moveTo(utcMoment(c.upUtc)));
        kuv = startServer();
    }
    countsUntil(c.stopUtc, c.startUtc);

    onStation(u"Stop"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return station("START").isNull(); }, 10000));
    cafe.expectOneUsageRecord(c.usedMinutes, c.amount);
    stopServer(*kuv);
}

// Berlin goes back on 2026-10-25 at 01:00 UTC (03:00 CEST becomes 02:00 CET) and forward on
// 2026-03-29 at 01:00 UTC (02:00 CET becomes 03:00 CEST); New York goes back on 2026-11-01
// at 06:00 UTC (02:00 EDT becomes 01:00 EST) and forward on 2026-03-08 at 07:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    Nights, ClockChangeCharge,
    ::testing::Values(
        // 02:30 CEST to 03:10 CET: 90 minutes in the cheap hour (both runs) and 10 at 30.
        ChangeCase{"BerlinStartInTheFirstRun", "Europe/Berlin", "02:00", "2026-10-25T00:30:00",
                   nullptr, nullptr, "2026-10-25T02:10:00", 100, 20},
        // 02:30 CET to 03:10 CET: 30 cheap minutes and 10 at 30.
        ChangeCase{"BerlinStartInTheSecondRun", "Europe/Berlin", "02:00", "2026-10-25T01:30:00",
                   nullptr, nullptr, "2026-10-25T02:10:00", 40, 10},
        // 01:30 EDT to 02:10 EST.
        ChangeCase{"NewYorkStartInTheFirstRun", "America/New_York", "01:00", "2026-11-01T05:30:00",
                   nullptr, nullptr, "2026-11-01T07:10:00", 100, 20},
        // 01:50 CET to 03:10 CEST: 10 minutes at 30, 10 cheap.
        ChangeCase{"BerlinClocksGoForward", "Europe/Berlin", "03:00", "2026-03-29T00:50:00",
                   nullptr, nullptr, "2026-03-29T01:10:00", 20, 6.6667},
        // Down from 02:41 CEST to 02:11 CET: 35 minutes at 30.
        ChangeCase{"BerlinOutageOf30", "Europe/Berlin", nullptr, "2026-10-25T00:40:00",
                   "2026-10-25T00:41:00", "2026-10-25T01:11:00", "2026-10-25T01:15:00", 35, 17.5},
        // Down from 02:11 CEST to 02:20 CET, 69 minutes: 75 minutes in all.
        ChangeCase{"BerlinOutageOf70", "Europe/Berlin", nullptr, "2026-10-25T00:10:00",
                   "2026-10-25T00:11:00", "2026-10-25T01:20:00", "2026-10-25T01:25:00", 75, 37.5},
        // Down from 02:11 CEST to 03:11 CET.
        ChangeCase{"BerlinOutageOf120", "Europe/Berlin", nullptr, "2026-10-25T00:10:00",
                   "2026-10-25T00:11:00", "2026-10-25T02:11:00", "2026-10-25T02:15:00", 125, 62.5},
        // Down from 01:11 EDT to 01:20 EST.
        ChangeCase{"NewYorkOutageOf70", "America/New_York", nullptr, "2026-11-01T05:10:00",
                   "2026-11-01T05:11:00", "2026-11-01T06:20:00", "2026-11-01T06:25:00", 75, 37.5},
        // Down from 01:51 EST to 04:00 EDT, across the skipped hour.
        ChangeCase{"NewYorkForwardOutage", "America/New_York", nullptr, "2026-03-08T06:50:00",
                   "2026-03-08T06:51:00", "2026-03-08T08:00:00", "2026-03-08T08:00:00", 70, 35}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return std::string(info.param.name); });

} // namespace
