// One figure for a usage's cost: while it runs, the console's Current Bill, the API's
// current_bill and the quick bill show what its stop then charges, and the stop's usage
// record holds it. Each case worked out by hand.

#include "server/billing/quickbill.h"
#include "server/stations/chargeterms.h"
#include "server/stations/currentbill.h"
#include "server/web/api/adminapi.h"
#include "support/moneyvalue.h"
#include "support/stationfixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

struct ChargeCase {
    const char *name;
    double rate;
    double used;
    double setMin;
    double freeMin;
    double pauseMin;
    const char *minimumPercent;
    const char *defaultRate;
    bool member;
    bool allDayScheduleAt10; // a schedule line at 10 an hour, every day, all day
    double usedMinutes;      // USEDMINS
    double amount;           // AMOUNT
};

void PrintTo(const ChargeCase &c, std::ostream *os)
{
    *os << c.name;
}

class OneCharge : public ::testing::TestWithParam<ChargeCase>
{
protected:
    HttpResponse get(const QString &path)
    {
        const ApiRouter::Match match = api.router().match("GET", path);
        EXPECT_NE(match.route, nullptr) << path.toStdString();
        HttpRequest request;
        request.method = "GET";
        request.path = path;
        HttpResponse answer;
        if (match.route)
            match.route->handler(ApiCall{request, match.params, {}, u"maria"_s, {}, {}},
                                 [&](const HttpResponse &response) { answer = response; });
        return answer;
    }

    ConsoleInputs inputs(const ChargeCase &c) const
    {
        ConsoleInputs in = f.inputs();
        in.defaultRate = QString::fromLatin1(c.defaultRate);
        return in;
    }

    StationFixture f;
    AdminApi api{AdminApiServices{f.context, f.operations, nullptr}};
};

TEST_P(OneCharge, EveryViewShowsWhatTheStopCharges)
{
    const ChargeCase &c = GetParam();
    f.setVariable(u"MINIMUM_%_RATEPERHR"_s, QString::fromLatin1(c.minimumPercent));
    f.setVariable(u"RATEPERHR"_s, QString::fromLatin1(c.defaultRate));
    if (c.allDayScheduleAt10)
        f.exec(u"INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE) VALUES ('1234567', '00:00', '00:00', 10)"_s);
    const qint64 id = f.addStationInUse(
        u"PC01"_s, c.used,
        {{PcColumn::SETMIN, c.setMin}, {PcColumn::USED, c.used},
         {PcColumn::REMAIN, c.setMin + c.freeMin - c.used}, {PcColumn::FREEMIN, c.freeMin},
         {PcColumn::PAUSEMIN, c.pauseMin}, {PcColumn::RATEPERHOUR, c.rate},
         {PcColumn::MEMBERFLAG, c.member ? 1 : 0},
         {PcColumn::MEMBER, c.member ? u"bob"_s : u"Anonymous"_s}});
    const Money expected = money(c.amount);

    const PcRow row = *PcTable::read(f.cafe.db(), id);
    EXPECT_EQ(currentBill(row, ChargeTerms::read(f.cafe.db(), inputs(c).defaultRate)), expected)
        << "console";
    const HttpResponse stations = get(u"/api/v1/stations"_s);
    ASSERT_EQ(stations.status, 200);
    EXPECT_EQ(Money::fromDouble(QJsonDocument::fromJson(stations.body)[0][u"current_bill"_s].toDouble()),
              expected)
        << "API";
    QuickBill quick(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = quick.open(id);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->usageAmount, expected) << "quick bill";

    f.operations.StopStation(id, inputs(c));

    const QList<QVariantMap> records = f.usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0][u"USEDMINS"_s].toDouble(), c.usedMinutes);
    EXPECT_EQ(Money::fromDouble(records[0][u"AMOUNT"_s].toDouble()), expected) << "usage record";
    EXPECT_TRUE(records[0][u"RATENOTE"_s].isNull());
}

const ChargeCase CASES[] = {
    // name, rate, used, set, free, paused, min %, default, member, schedule, USEDMINS, AMOUNT
    {"ByTheMinute", 20, 45.2, 60, 0, 0, "50", "0", false, false, 45, 15},
    {"MinimumCharge", 20, 12, 60, 0, 0, "50", "0", false, false, 12, 10},
    {"OddRateSevenOneMinute", 7, 1, 60, 0, 0, "0", "0", false, false, 1, 0.1167},
    {"OddRateSevenAnHour", 7, 61, 90, 0, 0, "0", "0", false, false, 61, 7.1167},
    {"TypedRateTakenWhole", 25.5, 30, 60, 0, 0, "0", "0", false, false, 30, 13}, // r = 26
    {"HalfMinuteDownToEven", 20, 30.5, 60, 0, 0, "0", "0", false, false, 30, 10},
    {"HalfMinuteUpToEven", 20, 31.5, 60, 0, 0, "0", "0", false, false, 32, 10.6667},
    {"FractionOfAMinute", 25, 50.4, 60, 0, 0, "0", "0", false, false, 50, 20.8333},
    {"FreeMinutesNotCharged", 20, 70, 60, 15, 0, "0", "0", false, false, 60, 20},
    {"UnderAMinuteWithFreeMinutes", 20, 0.4, 60, 10, 0, "50", "0", false, false, 0, 10},
    {"PauseDeducted", 20, 45.2, 60, 0, 20.6, "0", "0", false, false, 24, 8},
    {"DefaultRateOfAStationWithout", 0, 45, 60, 0, 0, "0", "30", false, false, 45, 22.5},
    {"ScheduleAllDay", 20, 30, 60, 0, 0, "0", "0", false, true, 30, 5},
    // A member's time is prepaid: the schedule prices no cash into its record.
    {"MemberNotPricedBySchedule", 0, 70, 999999, 0, 0, "0", "0", true, true, 70, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OneCharge, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
