// An advance payment waits on its station, whatever ends the usage it was paid for and
// across a restart of the server, until the bill that uses it is saved.

#include "server/billing/bill.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
namespace {

struct EndCase {
    const char *name;
    bool member;
    double used;
    double remain;
    double usageTotal; // what the bill then owes for the usage
};

class AdvancePayment : public ::testing::TestWithParam<EndCase>
{
protected:
    // A station in use for `used` minutes of 60 at 60 an hour, with 50 paid in advance.
    qint64 addStation(const EndCase &c)
    {
        PcFields fields{{PcColumn::SETMIN, 60}, {PcColumn::USED, c.used},
                        {PcColumn::REMAIN, c.remain}, {PcColumn::RATEPERHOUR, 60},
                        {PcColumn::ADVPAY, 50}};
        if (c.member) {
            fields.append({PcColumn::MEMBER, QStringLiteral("ana")});
            fields.append({PcColumn::MEMBERFLAG, 1});
        }
        return f.addStationInUse(QStringLiteral("PC01"), c.used, fields);
    }

    double advanceOnTheRow(qint64 id) { return f.station(id)[QStringLiteral("ADVPAY")].toDouble(); }

    StationFixture f;
    OthersDescList descriptions{f.cafe.db()};
    NoInventoryPosting posting;
    Bill bill{f.context, descriptions, posting};
};

const EndCase END_CASES[] = {
    {"Stop", false, 45, 15, 45},
    {"TimesUp", false, 61, -1, 60},
    {"MemberLogout", true, 45, 15, 0}, // a member's time is not billed; the advance still is
    {"StopBeforeAMinuteWasCharged", false, 0.4, 59.6, 0},
};

TEST_P(AdvancePayment, ReachesTheBillWhateverEndsTheUsageAndIsSettledWithIt)
{
    const EndCase &c = GetParam();
    f.setVariable(QStringLiteral("MINIMUM_%_RATEPERHR"), QStringLiteral("0"));
    const qint64 id = addStation(c);
    if (c.remain <= 0)
        f.operations.Tick();
    else if (c.member)
        f.operations.RecordUsage(id, StationStatus::STOP, f.inputs());
    else
        f.operations.StopStation(id, f.inputs());
    ASSERT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_DOUBLE_EQ(advanceOnTheRow(id), 50);

    // A restart of the server in between keeps it too while the bill waits.
    f.operations.StationTableCheck();
    EXPECT_DOUBLE_EQ(advanceOnTheRow(id), 50);

    bill.open(id);
    EXPECT_EQ(bill.advancePayment(), *Money::fromDouble(50));
    EXPECT_EQ(bill.usageTotal(), Money::fromDouble(c.usageTotal));
    EXPECT_EQ(bill.change(QStringLiteral("0")), Money::fromDouble(50 - c.usageTotal));

    const SaveResult saved = bill.save(QStringLiteral("20"));
    EXPECT_EQ(saved.outcome, c.usageTotal > 0 ? SaveOutcome::Saved : SaveOutcome::NothingOwed);
    EXPECT_DOUBLE_EQ(advanceOnTheRow(id), 0);
    if (c.usageTotal > 0) {
        const QVariantMap cash = f.rowOf(QStringLiteral("SELECT * FROM CASH"), {});
        EXPECT_DOUBLE_EQ(cash[QStringLiteral("CASHRECV")].toDouble(), 70);
        EXPECT_DOUBLE_EQ(cash[QStringLiteral("CHANGE")].toDouble(), 70 - c.usageTotal);
    }
    bill.open(id);
    EXPECT_EQ(bill.advancePayment(), Money());
}

INSTANTIATE_TEST_SUITE_P(Ends, AdvancePayment, ::testing::ValuesIn(END_CASES),
                         [](const ::testing::TestParamInfo<EndCase> &info) {
                             return std::string(info.param.name);
                         });

// A new advance typed in after the bill was opened is for the next customer: the save
// settles only the advance it counted.
TEST(AdvancePaymentSave, LeavesAnAdvanceTypedInAfterTheBillWasOpened)
{
    StationFixture f;
    OthersDescList descriptions{f.cafe.db()};
    NoInventoryPosting posting;
    Bill bill{f.context, descriptions, posting};
    const qint64 id = f.addStation(QStringLiteral("PC01"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::ADVPAY, 30}});
    f.exec(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
                          "VALUES ('PC01', '2026-12-13 09:00:00', 45, 45, 0, 0)"));
    bill.open(id);
    f.exec(QStringLiteral("UPDATE PC SET ADVPAY = 40 WHERE PCID = ?"), {id});
    EXPECT_EQ(bill.save(QStringLiteral("15")).outcome, SaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("ADVPAY")].toDouble(), 40);
}

} // namespace
