// What the board marks on a station beside its row: a calling customer, a usage ending within
// ENDING_SOON_MINUTES, an open-ended usage (never "ending soon"), and the money an idle
// station still owes, summed as its bill sums it.

#include "server/web/api/stationattention.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Writes station, usage and charge rows through the fixture, then asks a StationAttentionReader
// what it makes of the station. attentionOf reads the row again and builds a new reader at each
// call, so a test can change the database or the calls between two questions and see the effect. A
// row that cannot be read fails the test and gives a default StationAttention.
class StationAttentionTest : public ::testing::Test
{
protected:
    StationAttention attentionOf(qint64 id)
    {
        const Result<PcRow> row = PcTable::read(f.cafe.db(), id);
        EXPECT_TRUE(row);
        return row ? StationAttentionReader(f.context).of(*row) : StationAttention{};
    }

    StationFixture f;
};

struct EndingCase {
    const char *name;
    double setMin;
    double remain;
    const char *variable; // ENDING_SOON_MINUTES; nullptr leaves it unset
    bool endingSoon;
    bool openEnded;
};

TEST_F(StationAttentionTest, AUsageEndsSoonWithinTheConfiguredMinutesUnlessItIsOpenEnded)
{
    // With the variable unset the limit is 5 minutes, inclusive: 5 left is marked, 5.1 is not. "0"
    // turns the mark off, while text that is no number falls back to the default, so 2 left is
    // still marked. The open-ended rows have 0 and 3 minutes remaining, which would be marked but
    // for their SETMIN.
    const EndingCase cases[] = {
        {"1.8 minutes left", 30, 1.8, nullptr, true, false},
        {"exactly 5 left", 30, 5, nullptr, true, false},
        {"5.1 left", 30, 5.1, nullptr, false, false},
        {"time is up", 30, 0, nullptr, true, false},
        {"8 left, 10 configured", 30, 8, "10", true, false},
        {"2 left, mark turned off", 30, 2, "0", false, false},
        {"2 left, unreadable setting", 30, 2, "soon", true, false},
        {"open time", StationOperations::OPEN_TIME_MINUTES, 0, nullptr, false, true},
        {"open-ended member", 999999, 3, nullptr, false, true},
    };
    int n = 0;
    for (const EndingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote; otherwise its "10" or "0" would still apply where
        // nullptr asks for an unset variable.
        f.exec(u"DELETE FROM INITVAR WHERE ID = ?"_s, {ENDING_SOON_VARIABLE});
        if (c.variable)
            GlobalVariables::write(f.cafe.db(), ENDING_SOON_VARIABLE,
                                   QString::fromLatin1(c.variable));
        // Stations of earlier cases stay in the database, so each case takes a new name.
        const qint64 id = f.addStationInUse(u"PC%1"_s.arg(++n), 10,
                                            {{PcColumn::SETMIN, c.setMin}, {PcColumn::REMAIN, c.remain}});
        const StationAttention attention = attentionOf(id);
        EXPECT_EQ(attention.endingSoon, c.endingSoon);
        EXPECT_EQ(attention.openEnded, c.openEnded);
    }
}

TEST_F(StationAttentionTest, AnIdleStationIsNeverEndingSoon)
{
    // This station has no usage, so the absence of remaining time must not read as time running
    // out.
    const qint64 idle = f.addStation(u"PC01"_s, u"127.0.0.61"_s);
    EXPECT_FALSE(attentionOf(idle).endingSoon);
    EXPECT_FALSE(attentionOf(idle).openEnded);
}

TEST_F(StationAttentionTest, ACallingStationIsMarkedUntilTheCallIsSeenTo)
{
    const qint64 id = f.addStation(u"PC01"_s, u"127.0.0.61"_s);
    EXPECT_FALSE(attentionOf(id).calling);
    ASSERT_EQ(f.calls.call(u"PC01"_s), StationCalls::Outcome::Noted);
    EXPECT_TRUE(attentionOf(id).calling);
    f.calls.acknowledge(u"PC01"_s);
    EXPECT_FALSE(attentionOf(id).calling);
}

TEST_F(StationAttentionTest, AnIdleStationOwesItsUnpaidAnonymousUsageAndChargesAsItsBillSumsThem)
{
    const qint64 id = f.addStation(u"PC01"_s, u"127.0.0.61"_s);
    // Inserts a finished usage of PC01 directly, leaving paid and memberFlag to the caller, as
    // these two decide whether it is owed.
    const auto usage = [&](double amount, int paid, int memberFlag) {
        f.exec(u"INSERT INTO ACCOUNTING (PCNO, ADMIN, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
               "VALUES ('PC01', 'admin', '2026-12-13 09:00:00', 10, ?, ?, ?)"_s,
               {amount, paid, memberFlag});
    };
    EXPECT_EQ(attentionOf(id).owed, Money());
    usage(10.1, 0, 0);
    usage(11.28, 0, 0);
    usage(50, 1, 0); // paid already
    usage(70, 0, 1); // a member's prepaid time
    f.exec(u"INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, AMOUNT, START, PAID) "
           "VALUES ('PC01', 'admin', 'Anonymous', 'Coffee', 2, 1.5, 3, 46369.5, 0)"_s);
    // As the bill sums them: 10.10 gives 10, then 10 + 11.28 gives 21; 21 + 3 charges.
    EXPECT_EQ(attentionOf(id).owed.text(NumberMask::Fixed2), u"24.00"_s);
}

} // namespace
