// The server program across the nights the clocks change, its clock moved by libfaketime:
// a station started from the web console counts the minutes that passed, through the change
// and on, and its stop charges them to the minute.

#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "support/fakeclock.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/webconsolepost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>

#include <cmath>
#include <csignal>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
constexpr double RATE_PER_HOUR = 60; // a unit of money a minute

QDateTime utc(const char *iso)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    when.setTimeZone(QTimeZone::utc());
    return when;
}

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
        for (const auto &[id, value] : {std::pair{u"TIMERINTERVAL"_s, u"1000"_s},
                                        std::pair{u"MINIMUM_%_RATEPERHR"_s, u"0"_s}})
            ASSERT_TRUE(GlobalVariables::write(cafe.db(), id, value));
        QString error;
        ASSERT_TRUE(succeeded(runStatement(cafe.db(),
                                           u"INSERT INTO PC (PCNO, IP, STATUS, SETMIN) VALUES ('PC01', '127.0.0.9', 'STOP', ?)"_s,
                                           {GetParam().setMin}), &error))
            << error.toStdString();
        keepServerOnLoopback(cafe.folder());
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("ALLOWEDHOSTS=127.0.0.1\n");
    }

    // The web console's station page, logged in by password, acting on PC01.
    QString onStation(const QString &button)
    {
        return webConsolePost(QHostAddress(LOOPBACK_SERVER_IP), port(PortId::Web),
                              {{u"WEBUSERNAME"_s, u"admin"_s},
                               {u"WEBPASSWORD"_s, TempCafe::ADMIN_PASSWORD},
                               {u"ACTION"_s, u"1"_s},
                               {u"PCNO"_s, u"PC01"_s},
                               {u"RHPC01"_s, QString::number(RATE_PER_HOUR)},
                               {u"SUBMIT"_s, button}});
    }

    QVariant station(const char *column)
    {
        auto query = runQuery(cafe.db(), u"SELECT %1 FROM PC WHERE PCNO = 'PC01'"_s.arg(QLatin1String(column)));
        return query && query->next() ? query->value(0) : QVariant();
    }

    TempCafe cafe;
};

TEST_P(DaylightSavingServer, KeepsAndChargesTheMinutesThatPassed)
{
    const NightCase &c = GetParam();
    FakeClock clock(utc(c.startUtc));
    ProgramProcess kuv(KUV, {u"--home"_s, cafe.folder(), u"--headless"_s},
                       clock.environment(QString::fromLatin1(c.zone)));
    ASSERT_TRUE(kuv.waitForStderr(u"kuv: started"_s)) << kuv.standardError().toStdString();

    onStation(u"Start"_s);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !station("START").isNull(); }, 10000))
        << kuv.standardError().toStdString();

    for (const Step &step : c.steps) {
        SCOPED_TRACE(step.utc);
        ASSERT_TRUE(clock.moveTo(utc(step.utc)));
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
    auto records = runQuery(cafe.db(), u"SELECT USEDMINS, AMOUNT FROM ACCOUNTING"_s);
    ASSERT_TRUE(records && records->next());
    EXPECT_DOUBLE_EQ(records->value(0).toDouble(), c.usedMinutes);
    EXPECT_DOUBLE_EQ(records->value(1).toDouble(), c.usedMinutes * RATE_PER_HOUR / 60);
    EXPECT_FALSE(records->next());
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
