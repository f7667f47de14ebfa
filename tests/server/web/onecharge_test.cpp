// One figure for a usage's cost: while it runs, the console's Current Bill, the API's
// current_bill and bill, the web station page and the quick bill show what its stop then charges, and the stop's usage
// record holds it. Other charges are priced by one rule through the API and the console.
// Each case worked out by hand.

#include "server/billing/bill.h"
#include "server/billing/billingsources.h"
#include "server/billing/chargeedit.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/billing/quickbill.h"
#include "server/stations/chargeterms.h"
#include "server/stations/currentbill.h"
#include "server/web/api/adminapi.h"
#include "server/web/webstationpage.h"
#include "support/moneyvalue.h"
#include "support/stationfixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Runs two table-driven suites on a café that the station fixture builds anew for each test.
// OneCharge writes a station in use straight into the database, reads its cost from the views
// while the usage is open, and stops it last, because the stop writes the usage record.
// ChargeDoors sends a charge to PC01 through the API route and types the same charge into a
// console bill for PC02, then compares stored rows and log lines. Expected amounts are literals in
// the tables, so no pricing code is checked against itself. A last plain test holds the bounds on
// quantity and price.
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
    bool ticket = false;     // the member is a prepaid ticket in use on the station
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter;
// without it the struct is dumped as raw bytes. It has to stay in the namespace of ChargeCase to
// be found.
void PrintTo(const ChargeCase &c, std::ostream *os)
{
    *os << c.name;
}

class OneCharge : public ::testing::TestWithParam<ChargeCase>
{
protected:
    // Matches the path in the router and calls the handler directly, with no socket in between.
    // The response is caught in a local by reference, so this suits handlers that answer before
    // they return; a later answer would write to a variable that is gone. A missing route is
    // reported with EXPECT, as ASSERT cannot be used in a function that returns a value, and
    // yields a default response.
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

    // The console's way to the default rate. It has to agree with the RATEPERHR variable the test
    // sets, since the API, the web page and the quick bill are given no ConsoleInputs.
    ConsoleInputs inputs(const ChargeCase &c) const
    {
        ConsoleInputs in = f.inputs();
        in.defaultRate = QString::fromLatin1(c.defaultRate);
        return in;
    }

    // The fixture must be declared before the API, which is built from its context and operations
    // and is destroyed before them.
    StationFixture f;
    AdminApi api{AdminApiServices{f.context, f.operations, nullptr}};
};

TEST_P(OneCharge, EveryViewShowsWhatTheStopCharges)
{
    const ChargeCase &c = GetParam();
    f.setVariable(u"MINIMUM_%_RATEPERHR"_s, QString::fromLatin1(c.minimumPercent));
    f.setVariable(u"RATEPERHR"_s, QString::fromLatin1(c.defaultRate));
    // A ticket row takes the place of the member row: its NUMBER is the name the station carries
    // in MEMBER, so 'bob' is a ticket here and has no account in MEMBERS.
    if (c.ticket)
        f.exec(u"INSERT INTO TICKETS (NUMBER, PIN, MINUTESLEFT, MINUTESSOLD, PRICE, STATION) "
               "VALUES ('bob', 'x', 100, 100, 50, 'PC01')"_s);
    else if (c.member) // a member with 10 minutes left, who goes into credit
        f.exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('bob', 'x', 10, 60)"_s);
    // Equal FROMTIME and TOTIME stand for the whole day, and DAYS lists all seven days, so the
    // line applies whatever the fixture's clock says.
    if (c.allDayScheduleAt10)
        f.exec(u"INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE) VALUES ('1234567', '00:00', '00:00', 10)"_s);
    // REMAIN is derived as set plus free less used, so the row agrees with itself: 60 + 15 - 70
    // leaves 5 in FreeMinutesNotCharged.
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
    // The web page shows two decimals, so 20.8333 is looked for as 20.83, together with the markup
    // of its cell so that the same figure elsewhere does not match.
    const QString page = WebStationPage(f.context, f.operations).pieces(u"maria"_s, u"t"_s, QString()).join(QString());
    EXPECT_TRUE(page.contains(u"<td width=5% align=center nowrap><font size='2' color =''>"_s
                              + expected.text(NumberMask::Fixed2) + u"</font> </td>"_s))
        << "web page";
    const HttpResponse bill = get(u"/api/v1/stations/PC01/bill"_s);
    ASSERT_EQ(bill.status, 200);
    EXPECT_EQ(Money::fromDouble(QJsonDocument::fromJson(bill.body)[u"running_charge"_s].toDouble()),
              expected)
        << "API bill";
    // The running charge keeps its fraction while the total is a whole amount: 7.1167 is expected
    // as a total of 7. Nothing else is on this bill, so the total comes from the usage alone.
    EXPECT_EQ(Money::fromDouble(QJsonDocument::fromJson(bill.body)[u"total"_s].toDouble()),
              expected.roundedWhole())
        << "API bill total";
    QuickBill quick(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = quick.open(id);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->usageAmount, expected) << "quick bill";

    // The stop has to come after the views, which price a usage still running.
    f.operations.StopStation(id, inputs(c));

    const QList<QVariantMap> records = f.usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0][u"USEDMINS"_s].toDouble(), c.usedMinutes);
    EXPECT_EQ(Money::fromDouble(records[0][u"AMOUNT"_s].toDouble()), expected) << "usage record";
    EXPECT_TRUE(records[0][u"RATENOTE"_s].isNull());
    // The account pays in minutes and may go below zero: 10 left less 70 used leaves -60. A ticket
    // is skipped because it has no MEMBERS row to read.
    if (c.member && !c.ticket) {
        const auto members = f.rowsOf(u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'bob'"_s, {});
        ASSERT_EQ(members.size(), 1);
        EXPECT_DOUBLE_EQ(members[0][u"TIMELEFT"_s].toDouble(), 10 - c.usedMinutes);
    }
}

// Minutes are rounded before the pause comes off, then rounded again, halves to even: in
// PauseDeducted 45.2 gives 45, less 20.6 is 24.4, so 24 minutes at 20 an hour cost 8. Deducting
// first would give 24.6 and charge 25. MinimumCharge has 12 minutes worth 4, lifted to 50% of 20,
// which is 10. FreeMinutesNotCharged uses 70 minutes of 60 set and 15 free, and pays for the 60.
// Amounts carry four decimals: 7 / 60 is written 0.1167.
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
    // A ticket was paid when it was sold: nothing more, whatever the rates.
    {"TicketPaidWhenSold", 0, 70, 100, 0, 0, "50", "30", true, true, 70, 0, true},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OneCharge, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct DoorCase {
    double qty;
    double unitPrice;
    double amount; // the whole amount nearest to qty × price, halves to even
    const char *logLine;
};

// The two stations differ only in the door the charge comes through, so a difference in amount or
// log wording comes from the door.
class ChargeDoors : public ::testing::TestWithParam<DoorCase>
{
protected:
    StationFixture f;
    AdminApi api{AdminApiServices{f.context, f.operations, nullptr}};
};

TEST_P(ChargeDoors, TheApiAndTheConsolePriceAndLogAChargeAlike)
{
    const DoorCase &c = GetParam();
    f.addStation(u"PC01"_s, u"127.0.0.31"_s, {{PcColumn::STATUS, u"STOP"_s}});
    const qint64 console = f.addStation(u"PC02"_s, u"127.0.0.32"_s, {{PcColumn::STATUS, u"STOP"_s}});

    const QString path = u"/api/v1/stations/PC01/charges"_s;
    const ApiRouter::Match match = api.router().match("POST", path);
    ASSERT_NE(match.route, nullptr);
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    const QJsonObject body{{u"description"_s, u"Coffee"_s}, {u"qty"_s, c.qty}, {u"unit_price"_s, c.unitPrice}};
    HttpResponse answer;
    match.route->handler(ApiCall{request, match.params, body, u"maria"_s, {}, {}},
                         [&](const HttpResponse &response) { answer = response; });
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();

    f.setVariable(u"RATEPERHR"_s, u"0"_s);
    // The description list and the posting are handed to the bill, so they are declared first and
    // outlive it.
    OthersDescList descriptions(f.cafe.db());
    std::unique_ptr<InventoryPosting> posting = makeInventoryPosting(f.context);
    Bill bill(f.context, descriptions, *posting);
    bill.open(console);
    ASSERT_TRUE(bill.addCharge(u"Coffee"_s));
    OtherChargesModel &charges = bill.charges();
    // Each edit of a cell must be accepted by the model. The price goes in before the quantity,
    // and the log line looked for below holds both final values.
    ASSERT_TRUE(charges.setData(charges.index(0, int(ChargeColumn::UnitPrice)), QString::number(c.unitPrice)));
    ASSERT_TRUE(charges.setData(charges.index(0, int(ChargeColumn::Qty)), QString::number(c.qty)));

    for (const char *pcNo : {"PC01", "PC02"}) {
        SCOPED_TRACE(pcNo);
        // Exactly one row per station: editing price and quantity on the console must change the
        // charge added, not store another.
        const auto rows = f.rowsOf(u"SELECT AMOUNT FROM BILLOTHERS WHERE PCNO = ?"_s, {QLatin1String(pcNo)});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(Money::fromDouble(rows[0][u"AMOUNT"_s].toDouble()), money(c.amount));
        EXPECT_TRUE(f.logMessages().contains(QStringLiteral("Other charge -> %1 %2").arg(QLatin1String(pcNo), QLatin1String(c.logLine))))
            << f.logMessages().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Charges, ChargeDoors,
                         ::testing::Values(DoorCase{3, 2.5, 8, "Coffee 3 x 2.50 = 8.00"},
                                           DoorCase{1, 2.5, 2, "Coffee 1 x 2.50 = 2.00"},
                                           DoorCase{2, 15, 30, "Coffee 2 x 15.00 = 30.00"},
                                           DoorCase{1.5, 3, 4, "Coffee 1.5 x 3.00 = 4.00"}));

TEST(ChargeLimits, AQuantityOrPriceBeyondTheLimitsIsRefused)
{
    // Both limits are inclusive: the largest quantity at a price of 1e9 passes, while one unit or
    // 0.01 more is refused, and so is a negative quantity.
    EXPECT_TRUE(ChargeEdit::withinLimits(ChargeEdit::MOST_QUANTITY, money(1e9)));
    EXPECT_FALSE(ChargeEdit::withinLimits(ChargeEdit::MOST_QUANTITY + 1, money(1)));
    EXPECT_FALSE(ChargeEdit::withinLimits(1, money(1e9 + 0.01)));
    EXPECT_FALSE(ChargeEdit::withinLimits(-1, money(1)));
}

} // namespace
