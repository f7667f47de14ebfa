// The station table check at start-up: missing values filled, usages brought up to date,
// inconsistent usages discarded, the tick switched on.

#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Runs the start-up check against station rows prepared in different states and compares the row,
// the usage records, the log and the tick afterwards. The parameterised test takes a usage in
// progress and sorts the results into four outcomes: left alone, thrown away without a record,
// recalculated from the start time, or ended with a record. The plain tests cover a usage that the
// check leaves for the following tick, an empty table, and rows with NULL columns.
enum class Repair { Unchanged, Discarded, UpdatedTo, EndedByCheck };

struct CheckCase {
    const char *name;
    double minutesAgo;
    double used, setMin, freeMin, remain;
    Repair result;
    double usedAfter, remainAfter; // for UpdatedTo
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase; without it a failing case would be printed as raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class InUse : public ::testing::TestWithParam<CheckCase>
{
protected:
    StationFixture f;
};

TEST_P(InUse, CheckRepairsTheUsage)
{
    const CheckCase &c = GetParam();
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), c.minutesAgo,
                                        {{PcColumn::USED, c.used}, {PcColumn::SETMIN, c.setMin},
                                         {PcColumn::FREEMIN, c.freeMin},
                                         {PcColumn::REMAIN, c.remain},
                                         {PcColumn::ADVPAY, 20}});
    const QVariantMap before = f.station(id);

    f.operations.StationTableCheck();

    const QVariantMap row = f.station(id);
    switch (c.result) {
    case Repair::Unchanged:
        // The whole row is compared, so not even the used minutes may move, although the start
        // lies 5 minutes back.
        EXPECT_EQ(row, before);
        EXPECT_TRUE(f.usageRecords().isEmpty());
        break;
    case Repair::Discarded:
        EXPECT_TRUE(row[QStringLiteral("START")].isNull());
        EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::BLANK);
        EXPECT_EQ(row[QStringLiteral("SETMIN")].toDouble(), 0);
        EXPECT_TRUE(f.usageRecords().isEmpty());
        break;
    case Repair::UpdatedTo:
        EXPECT_DOUBLE_EQ(row[QStringLiteral("USED")].toDouble(), c.usedAfter);
        EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), c.remainAfter);
        EXPECT_EQ(row[QStringLiteral("START")], before[QStringLiteral("START")]);
        EXPECT_EQ(row[QStringLiteral("ADVPAY")].toDouble(), 20);
        EXPECT_TRUE(f.usageRecords().isEmpty());
        break;
    case Repair::EndedByCheck:
        EXPECT_TRUE(row[QStringLiteral("START")].isNull());
        EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::TIMES_UP);
        EXPECT_EQ(f.usageRecords().size(), 1);
        // The 24 characters end inside the word Minutes, so the figure after it is not compared.
        EXPECT_EQ(f.logMessages().last().left(24), QStringLiteral("Time's up -> PC1 Used Mi"));
        break;
    }
    EXPECT_TRUE(f.tick.isOn());
}

// The cases turn on whether used plus remaining equals bought plus free minutes. 0 + 25 against 30
// is discarded, while 0 + 30 against 30 and 0 + 45 against 30 + 15 are left; with no bought
// minutes a remainder of 25 is left too. 12.5 + 17.5 makes 30, so 20 minutes after the start the
// row becomes 20 used and 10 remaining, and after 45 minutes 45 and -15. The check itself ends the
// usage whose remainder was already below zero, at -1.
const CheckCase CHECK_CASES[] = {
    {"InconsistentDiscarded", 5, 0, 30, 0, 25, Repair::Discarded, 0, 0},
    {"FreshStartLeft", 5, 0, 30, 0, 30, Repair::Unchanged, 0, 0},
    {"FreshStartWithFreeMinutesLeft", 5, 0, 30, 15, 45, Repair::Unchanged, 0, 0},
    {"NoBoughtMinutesLeft", 5, 0, 0, 0, 25, Repair::Unchanged, 0, 0},
    {"BroughtUpToDate", 20, 12.5, 30, 0, 17.5, Repair::UpdatedTo, 20, 10},
    {"RunOutWhileDownWaitsForTheTick", 45, 12.5, 30, 0, 17.5, Repair::UpdatedTo, 45, -15},
    {"AlreadyRunOutEndedAtOnce", 45, 31, 30, 0, -1, Repair::EndedByCheck, 0, 0},
};

// The case name becomes the last part of the test's name, so it has to be unique in the table and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(StationTableCheck, InUse, ::testing::ValuesIn(CHECK_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StationTableCheck, RunOutUsageEndsOnTheFirstTick)
{
    StationFixture f;
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 45,
                                        {{PcColumn::USED, 12.5}, {PcColumn::SETMIN, 30},
                                         {PcColumn::REMAIN, 17.5}});
    f.operations.StationTableCheck();
    ASSERT_FALSE(f.station(id)[QStringLiteral("START")].isNull());

    f.clock.advanceSeconds(20);
    f.operations.Tick();

    EXPECT_EQ(f.station(id)[QStringLiteral("STATUS")].toString(), StationStatus::TIMES_UP);
    ASSERT_EQ(f.usageRecords().size(), 1);
    // The record is limited to the 30 bought minutes, while the log line gives the full 45 that
    // were used.
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("USEDMINS")].toDouble(), 30);
    EXPECT_EQ(f.logMessages().last(), QStringLiteral("Time's up -> PC1 Used Minutes 45"));
}

TEST(StationTableCheck, EmptyTableStaysEmpty)
{
    StationFixture f;

    f.operations.StationTableCheck();

    EXPECT_TRUE(f.rowsOf(QStringLiteral("SELECT * FROM PC"), {}).isEmpty());
    EXPECT_TRUE(f.tick.isOn());
}

TEST(StationTableCheck, MissingValuesAreFilled)
{
    StationFixture f;
    const qint64 idle = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                     {{PcColumn::STATUS, QStringLiteral("")},
                                      {PcColumn::ADVPAY, 50}});
    // Has no WHERE, so it must run before PC2 is added; run later it would clear that station's
    // columns as well.
    f.exec(QStringLiteral("UPDATE PC SET MEMBERFLAG = NULL, RATEPERHOUR = NULL, SETMIN = NULL, "
                          "FREEMIN = NULL, PAUSEMIN = NULL"));
    const qint64 stopped = f.addStation(QStringLiteral("PC2"), QStringLiteral("127.0.0.6"),
                                        {{PcColumn::STATUS, QStringLiteral("STOP")}});
    f.exec(QStringLiteral("UPDATE PC SET ADVPAY = NULL WHERE PCID = ?"), {stopped});

    f.operations.StationTableCheck();

    const QVariantMap row = f.station(idle);
    for (const char *column : {"MEMBERFLAG", "RATEPERHOUR", "SETMIN", "FREEMIN", "PAUSEMIN"}) {
        // NULL would also convert to 0, so the value check below cannot tell a filled column from
        // a missing one without this.
        EXPECT_FALSE(row[QLatin1String(column)].isNull()) << column;
        EXPECT_EQ(row[QLatin1String(column)].toDouble(), 0) << column;
    }
    // An advance payment waits for the station's next saved bill.
    EXPECT_EQ(row[QStringLiteral("ADVPAY")].toDouble(), 50);
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), QStringLiteral(" "));
    EXPECT_EQ(f.station(stopped)[QStringLiteral("STATUS")].toString(), QStringLiteral("STOP"));
    EXPECT_FALSE(f.station(stopped)[QStringLiteral("ADVPAY")].isNull());
    EXPECT_EQ(f.station(stopped)[QStringLiteral("ADVPAY")].toDouble(), 0);
}

} // namespace
