// The day's income reports against its cash: every saved bill's total is a whole number, and
// what that rounding added or took off stands in the Other Income report as a "Rounding"
// line, so the paid usage and the other income of the day add up to the Cash Count.

#include "server/billing/bill.h"
#include "server/billing/billingsources.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/billing/quickbill.h"
#include "server/core/dateserial.h"
#include "server/reports/reportquery.h"
#include "server/reports/reportrequest.h"
#include "support/moneyvalue.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

constexpr int OTHER_INCOME = 3;
constexpr int CASH_COUNT = 4;
constexpr int NON_MEMBER_INCOME_PER_COMPUTER = 5;

class CashBalance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.setVariable(u"MINIMUM_%_RATEPERHR"_s, u"0"_s);
        f.setVariable(u"RATEPERHR"_s, u"0"_s);
    }

    void addUsage(const QString &pcNo, double amount)
    {
        f.exec(u"INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG, ADMIN) "
               "VALUES (?, ?, 10, ?, 0, 0, 'maria')"_s,
               {pcNo, f.when(-3600), amount});
    }

    void addCharge(const QString &pcNo, double amount)
    {
        f.exec(u"INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, AMOUNT, START, PAID) "
               "VALUES (?, 'maria', 'Anonymous', 'Coffee', 1, ?, ?, ?, 0)"_s,
               {pcNo, amount, amount, toDateSerial(f.clock.now())});
    }

    // The grand sum of a daily report of the paid rows.
    Money grandSum(int index)
    {
        const std::optional<ReportRequest> request = reportRequest(
            ReportPeriod::Daily, index, PaidFilter::Paid, f.clock.now().date(), QLocale::c());
        EXPECT_TRUE(request.has_value());
        const auto data = readReport(f.cafe.db(), reportDefinition(request->layout), request->filter);
        EXPECT_TRUE(data.has_value());
        return data && !data->grandSums.isEmpty() ? data->grandSums.first() : Money();
    }

    StationFixture f;
};

TEST_F(CashBalance, TheDaysIncomeAddsUpToItsCash)
{
    OthersDescList descriptions(f.cafe.db());
    std::unique_ptr<InventoryPosting> posting = makeInventoryPosting(f.context);
    const struct {
        const char *pcNo;
        double usage;
        double charge;
        const char *total; // the whole-number total the cash row records
    } bills[] = {
        {"PC01", 0.50, 30, "30.00"}, // 0.50 rounds to 0 (halves to even): -0.50
        {"PC02", 3.50, 0, "4.00"},   // +0.50
        {"PC03", 0.33, 0, "0.00"},   // rounds to nothing, settled all the same: -0.33
        {"PC04", 20.8333, 0, "21.00"},
    };
    for (const auto &b : bills) {
        SCOPED_TRACE(b.pcNo);
        const qint64 id = f.addStation(QLatin1String(b.pcNo), u"127.0.0.4"_s, {{PcColumn::STATUS, u"STOP"_s}});
        addUsage(QLatin1String(b.pcNo), b.usage);
        if (b.charge > 0)
            addCharge(QLatin1String(b.pcNo), b.charge);
        Bill bill(f.context, descriptions, *posting);
        bill.open(id);
        EXPECT_EQ(bill.total()->text(NumberMask::Fixed2), QLatin1String(b.total));
        ASSERT_EQ(bill.save(u"100"_s).outcome, SaveOutcome::Saved);
    }
    // A quick bill of a running usage of 25 an hour for 50 minutes: 20.8333, 21 taken.
    const qint64 running = f.addStationInUse(u"PC05"_s, 50,
                                             {{PcColumn::SETMIN, 60}, {PcColumn::USED, 50},
                                              {PcColumn::REMAIN, 10}, {PcColumn::RATEPERHOUR, 25}});
    QuickBill quick(f.context, f.operations);
    ASSERT_TRUE(quick.open(running).has_value());
    ASSERT_EQ(quick.save(u"50"_s, f.inputs()).outcome, QuickBillOutcome::Saved);

    const Money usage = grandSum(NON_MEMBER_INCOME_PER_COMPUTER);
    const Money others = grandSum(OTHER_INCOME);
    const Money cash = grandSum(CASH_COUNT);
    EXPECT_EQ(usage, money(0.50 + 3.50 + 0.33 + 20.8333 + 20.8333));
    EXPECT_EQ(cash, money(30 + 4 + 0 + 21 + 21));
    EXPECT_EQ(usage.plus(others), cash);
    EXPECT_EQ(f.rowsOf(u"SELECT * FROM BILLOTHERS WHERE DESCRIPT = 'Rounding' AND PAID = 1"_s, {}).size(), 5);
}

} // namespace
