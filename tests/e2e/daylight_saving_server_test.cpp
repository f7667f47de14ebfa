// The server program across the nights the clocks change, its clock moved by libfaketime:
// a station started from the web console counts the minutes that passed, through the change
// and on, and its stop charges them to the minute.

#include "support/fakeclock.h"
#include "support/onestationcafe.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
constexpr double RATE_PER_HOUR = 60; // a unit of money a minute

// Where the test moves the server's clock, and the USED a tick then shows.
struct Step {
    const char *utc;
    double used;
};

struct NightCase {
    const char *name;
    const char *zone;
    const char *startUtc; // the server's clock when it starts; the station starts then
    double setMin;
    QList<Step> steps;
    double usedMinutes; // USEDMINS of the usage record; at RATE_PER_HOUR also its AMOUNT
};

void PrintTo(const NightCase &c, std::ostream *os)
{
    *os << c.name;
}

class DaylightSavingServer : public ::testing::TestWithParam<NightCase>
{
protected:
    void SetUp() override
    {
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_NO_FATAL_FAILURE(cafe.prepare(GetParam().setMin));
    }

    static void onStation(const QString &button) { OneStationCafe::onStation(button, RATE_PER_HOUR); }
    QVariant station(const char *column) const { return cafe.station(column); }

    OneStationCafe cafe;
};

TEST_P(DaylightSavingServer, KeepsAndChargesTheMinutesThatPassed)
{
    const NightCase &c = GetParam();
    FakeClock clock(utcMoment(c.startUtc));
    ProgramProcess kuv(KUV, {u"--home"_s, cafe.folder(), u"--headless"_s},
                       clock.environment(QString::fromLatin1(c.zone)));
    ASSERT_TRUE(kuv.waitForStderr(u"kuv: started"_s)) << kuv.standardError().toStdString();

    onStation(u"Start"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !station("START").isNull(); }, 10000))
        << kuv.standardError().toStdString();

    for (const Step &step : c.steps) {
        SCOPED_TRACE(step.utc);
        ASSERT_TRUE(clock.moveTo(utcMoment(step.utc)));
        // The first tick at the new time shows the minutes that passed, within the seconds
        // the test itself takes.
        const bool counted = ProgramProcess::waitUntil(
            [&] { return std::abs(station("USED").toDouble() - step.used) <= 0.25; }, 10000);
        EXPECT_TRUE(counted) << "USED " << station("USED").toDouble() << ", START "
                             << station("START").toString().toStdString();
        EXPECT_DOUBLE_EQ(station("REMAIN").toDouble(), c.setMin - station("USED").toDouble());
    }

    onStation(u"Stop"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return station("START").isNull(); }, 10000));
    EXPECT_EQ(station("STATUS").toString(), u"STOP"_s);
    cafe.expectOneUsageRecord(c.usedMinutes, c.usedMinutes * RATE_PER_HOUR / 60);
    EXPECT_FALSE(kuv.standardError().contains(u"Time's up"_s)) << kuv.standardError().toStdString();

    kuv.sendSignal(SIGTERM);
    EXPECT_EQ(kuv.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Nights, DaylightSavingServer,
    ::testing::Values(
        // 01:59:40 CET; at 02:00 the clocks go forward to 03:00 CEST.
        NightCase{"BerlinForward", "Europe/Berlin", "2026-03-29T00:59:40", 30,
                  {{"2026-03-29T01:00:10", 0.5}, {"2026-03-29T01:04:40", 5}}, 5},
        // 02:59:35 CEST; at 03:00 the clocks go back to 02:00 CET, and the hour comes again.
        NightCase{"BerlinBack", "Europe/Berlin", "2026-10-25T00:59:35", 90,
                  {{"2026-10-25T01:00:15", 0.67},
                   {"2026-10-25T01:15:35", 16},
                   {"2026-10-25T01:30:35", 31},
                   {"2026-10-25T01:45:35", 46},
                   {"2026-10-25T02:00:35", 61},
                   {"2026-10-25T02:04:35", 65}},
                  65}),
    [](const ::testing::TestParamInfo<NightCase> &info) { return std::string(info.param.name); });

} // namespace
