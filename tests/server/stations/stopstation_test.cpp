// Stopping a station: the usage record with its charge, the member's minutes, the cleared
// row, the log line and "LOCK"; one transaction for the record, the deduction and the clear.

#include "server/stations/stationstatus.h"
#include "support/refusingtrigger.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Stops stations that are in use, idle or held by a member and checks what the stop leaves behind:
// the usage record, the member's TIMELEFT, the PC row, the log and the datagram. One parameterised
// test walks the charge through a table of minutes, rates and minimum percentages, the other the
// deduction from a member's account. The plain tests cover who is recorded, whether the bill is
// paid, and writes that are refused, also with the members in a second database. A refused write
// must leave record, deduction and clear all undone.
const QString MIN_PERCENT = QStringLiteral("MINIMUM_%_RATEPERHR");

struct ChargeCase {
    const char *name;
    // In the table remain is setMin + freeMin - used, so -5 means five minutes past the end: 60 +
    // 15 - 80.
    double setMin, freeMin, used, remain, pauseMin;
    double rate;              // the station's RATEPERHOUR
    const char *minPercent;   // nullptr: no such variable
    const char *defaultRate;  // the default rate field
    // expected; usedMins < 0: no usage record
    double usedMins;
    // The hourly rate behind this is the station's own, rounded to a whole number with halves
    // going to the even one: 25.5 gives 26 / 60 and 24.5 gives 24 / 60. A station rate of 0 falls
    // back to the default rate field, and text there that is not a number, such as Php30, gives a
    // rate of 0.
    double ratePerMins;
    // The larger of minutes times rate and the minimum, a whole percentage of the hourly rate. 45
    // minutes at 20 an hour give 15; 12 minutes give 4, so the 50% minimum of 10 applies. A
    // percentage of 50.4 counts as 50, as the expected 10 rather than 10.08 shows. The result is
    // kept to four decimals: 7 minutes at 20 are 2.3333.
    double amount;
};

void PrintTo(const ChargeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Charge : public ::testing::TestWithParam<ChargeCase>
{
protected:
    StationFixture f;
};

TEST_P(Charge, StopWritesTheUsageRecord)
{
    const ChargeCase &c = GetParam();
    // A nullptr leaves the variable out altogether. No minimum applies then, and one minute at 30
    // an hour costs 0.5.
    if (c.minPercent)
        f.setVariable(MIN_PERCENT, QLatin1String(c.minPercent));
    const qint64 id = f.addStationInUse(
        QStringLiteral("PC1"), c.used,
        {{PcColumn::SETMIN, c.setMin}, {PcColumn::FREEMIN, c.freeMin}, {PcColumn::USED, c.used},
         {PcColumn::REMAIN, c.remain}, {PcColumn::PAUSEMIN, c.pauseMin},
         {PcColumn::RATEPERHOUR, c.rate}});
    // Read before the stop, because the stop sets START to NULL.
    const QString start = f.station(id)[QStringLiteral("START")].toString();
    ConsoleInputs inputs = f.inputs();
    inputs.defaultRate = QLatin1String(c.defaultRate);

    f.operations.StopStation(id, inputs);

    const QList<QVariantMap> records = f.usageRecords();
    if (c.usedMins < 0) {
        EXPECT_TRUE(records.isEmpty());
    } else {
        ASSERT_EQ(records.size(), 1);
        const QVariantMap &r = records.first();
        EXPECT_EQ(r[QStringLiteral("PCNO")].toString(), QStringLiteral("PC1"));
        EXPECT_EQ(r[QStringLiteral("START")].toString(), start);
        EXPECT_DOUBLE_EQ(r[QStringLiteral("USEDMINS")].toDouble(), c.usedMins);
        EXPECT_DOUBLE_EQ(r[QStringLiteral("RATEPERMINS")].toDouble(), c.ratePerMins);
        EXPECT_DOUBLE_EQ(r[QStringLiteral("AMOUNT")].toDouble(), c.amount);
        // The record keeps the station's rate as it was set, not the one charged: 25.5 stays 25.5
        // although the minutes are charged at 26, and 0 stays 0 when the default rate was used.
        EXPECT_DOUBLE_EQ(r[QStringLiteral("RATEPERHOUR")].toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(r[QStringLiteral("FREEMIN")].toDouble(), c.freeMin);
        EXPECT_DOUBLE_EQ(r[QStringLiteral("PAUSEMIN")].toDouble(), c.pauseMin);
        EXPECT_EQ(r[QStringLiteral("MEMBER")].toString(), QStringLiteral("Anonymous"));
        EXPECT_EQ(r[QStringLiteral("MEMBERFLAG")].toDouble(), 0);
        EXPECT_EQ(r[QStringLiteral("ADMIN")].toString(), QStringLiteral("maria"));
        EXPECT_EQ(r[QStringLiteral("PAID")].toInt(), 0);
    }
    const QVariantMap row = f.station(id);
    EXPECT_TRUE(row[QStringLiteral("START")].isNull());
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::STOP);
    for (const char *zero : {"USED", "FREEMIN", "PAUSEMIN", "SETMIN", "REMAIN", "ADVPAY",
                             "RATEPERHOUR", "MEMBERFLAG"})
        EXPECT_EQ(row[QLatin1String(zero)].toDouble(), 0) << zero;
    EXPECT_EQ(row[QStringLiteral("MEMBER")].toString(), QString());
    // The log gives used less paused minutes without rounding or a lower limit, unlike the record:
    // 45 - 20.6 logs 24.4 beside a charge for 24, and 10 - 20.6 logs -10.6 beside a charge for 0.
    // Fifteen digits keep binary residue out of the text.
    EXPECT_EQ(f.logMessages(), QStringList{QStringLiteral("Stop -> PC1 Used Minutes ")
                                           + QString::number(c.used - c.pauseMin, 'g', 15)});
    ASSERT_EQ(f.sender.sent.size(), 1);
    EXPECT_EQ(f.sender.sent[0].datagram, QByteArray("LOCK"));
    EXPECT_EQ(f.sender.sent[0].statusText, QStringLiteral("Wait Stoping computer .... 127.0.0.5"));
    // The tick is off while the datagram goes out and on again by the time the stop returns.
    EXPECT_FALSE(f.sender.sent[0].tickOn);
    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(f.sender.buttonsEnabled);
}

// Charged minutes are rounded to whole ones and limited to the bought minutes: 45.2 gives 45,
// while 70 and 80 used of 60 + 15 both give 60. Paused minutes come off, so 45 - 20.6 = 24.4 gives
// 24, and 10 - 20.6 gives 0 with the record still written. 0.4 minutes round to nothing and leave
// no record, unless the station had free minutes; then a record of 0 minutes carries the minimum
// charge.
const ChargeCase CHARGE_CASES[] = {
    {"ByTheMinute", 60, 0, 45.2, 14.8, 0, 20, "50", "0", 45, 20.0 / 60, 15},
    {"MinimumCharge", 60, 0, 12, 48, 0, 20, "50", "0", 12, 20.0 / 60, 10},
    {"FreeMinutesNotCharged", 60, 15, 70, 5, 0, 20, "50", "0", 60, 20.0 / 60, 20},
    {"PastTheEndChargesBoughtMinutes", 60, 15, 80, -5, 0, 20, "50", "0", 60, 20.0 / 60, 20},
    {"UnderHalfAMinuteNoRecord", 60, 0, 0.4, 59.6, 0, 20, "50", "0", -1, 0, 0},
    {"FreeMinutesUsedMinimumCharge", 60, 10, 0.4, 69.6, 0, 20, "50", "0", 0, 20.0 / 60, 10},
    {"PauseDeducted", 60, 0, 45, 15, 20.6, 20, nullptr, "0", 24, 20.0 / 60, 8},
    {"PauseDeductedNeverBelowZero", 60, 0, 10, 50, 20.6, 20, nullptr, "0", 0, 20.0 / 60, 0},
    {"DefaultRateField", 60, 0, 45.2, 14.8, 0, 0, "50", "30", 45, 30.0 / 60, 22.5},
    {"DefaultRateFieldWithoutNumber", 60, 0, 45.2, 14.8, 0, 0, "50", "Php30", 45, 0, 0},
    {"StationRateHalfToEven", 60, 0, 45.2, 14.8, 0, 25.5, "50", "0", 45, 26.0 / 60, 19.5},
    {"StationRateHalfDownToEven", 60, 0, 45.2, 14.8, 0, 24.5, "50", "0", 45, 24.0 / 60, 18},
    {"NoMinimumVariable", 60, 0, 1, 59, 0, 30, nullptr, "0", 1, 30.0 / 60, 0.5},
    {"MinimumPercentWholeNumber", 60, 0, 30, 30, 0, 20, "50.4", "0", 30, 20.0 / 60, 10},
    {"AmountStoredAsCurrency", 60, 0, 7, 53, 0, 20, "0", "0", 7, 20.0 / 60, 2.3333},
};

INSTANTIATE_TEST_SUITE_P(StopStation, Charge, ::testing::ValuesIn(CHARGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StopStation, IdleStationIsSentLockAndLogsNoMinutes)
{
    StationFixture f;
    const qint64 id = f.addStation(QStringLiteral("PC7"), QStringLiteral("127.0.0.7"),
                                   {{PcColumn::STATUS, QStringLiteral("OPEN")}});

    f.operations.StopStation(id, f.inputs());

    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"LOCK"});
    EXPECT_EQ(f.sender.sent[0].ip, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(f.logMessages(), QStringList{QStringLiteral("Stop -> PC7 Used Minutes 0")});
    // An idle station keeps its status: OPEN is not replaced by STOP, as there is no usage to
    // clear.
    EXPECT_EQ(f.station(id)[QStringLiteral("STATUS")].toString(), QStringLiteral("OPEN"));
    EXPECT_TRUE(f.usageRecords().isEmpty());
}

TEST(StopStation, UsageWithoutUsedMinutesIsClearedWithoutRecord)
{
    StationFixture f;
    // Ten free minutes do not call for a record here, unlike the FreeMinutesUsedMinimumCharge
    // case: nothing was used, against 0.4 minutes there.
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 0,
                                        {{PcColumn::SETMIN, 30}, {PcColumn::USED, 0},
                                         {PcColumn::FREEMIN, 10}, {PcColumn::REMAIN, 40}});

    f.operations.StopStation(id, f.inputs());

    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_EQ(f.station(id)[QStringLiteral("STATUS")].toString(), StationStatus::STOP);
}

TEST(StopStation, PaidOnlyFromAQuickBill)
{
    for (const BillPaid paid : {BillPaid::No, BillPaid::Yes}) {
        // Made inside the loop, so the second pass starts without the first pass's record and the
        // count of 1 holds for both.
        StationFixture f;
        const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 30,
                                            {{PcColumn::SETMIN, 60}, {PcColumn::USED, 30},
                                             {PcColumn::REMAIN, 30}, {PcColumn::RATEPERHOUR, 20}});
        ConsoleInputs inputs = f.inputs();
        inputs.billPaid = paid;

        f.operations.StopStation(id, inputs);

        ASSERT_EQ(f.usageRecords().size(), 1);
        EXPECT_EQ(f.usageRecords()[0][QStringLiteral("PAID")].toInt(), paid == BillPaid::Yes ? 1 : 0);
    }
}

TEST(StopStation, NobodyLoggedInRecordsSystem)
{
    const struct {
        QString typed;
        QString admin;
        // A null string stands for a session name left as it was; the last case uses it.
        QString sessionAfter;
    } cases[] = {
        {QString(), QStringLiteral("SYSTEM"), QStringLiteral("SYSTEM")},
        {QStringLiteral("   "), QStringLiteral("SYSTEM"), QStringLiteral("SYSTEM")},
        {QStringLiteral("maria"), QStringLiteral("maria"), QString()},
    };
    for (const auto &c : cases) {
        StationFixture f;
        f.session.userName = c.typed;
        const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 30,
                                            {{PcColumn::SETMIN, 60}, {PcColumn::USED, 30},
                                             {PcColumn::REMAIN, 30}});
        ConsoleInputs inputs = f.inputs();
        inputs.userName = c.typed;

        f.operations.StopStation(id, inputs);

        ASSERT_EQ(f.usageRecords().size(), 1);
        EXPECT_EQ(f.usageRecords()[0][QStringLiteral("ADMIN")].toString(), c.admin);
        EXPECT_EQ(f.session.userName, c.sessionAfter.isNull() ? c.typed : c.sessionAfter);
    }
}

struct MemberCase {
    const char *name;
    const char *userName;
    double initialTime, timeLeft;
    double timeLeftAfter;
};

void PrintTo(const MemberCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemberUsage : public ::testing::TestWithParam<MemberCase>
{
protected:
    StationFixture f;
};

TEST_P(MemberUsage, ChargedMinutesLeaveTheMembersAccount)
{
    const MemberCase &c = GetParam();
    const QString user = QString::fromUtf8(c.userName);
    f.exec(QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                          "VALUES (?, ?, ?, ?)"),
           {user, QStringLiteral("x"), c.timeLeft, c.initialTime});
    // A second member whose 500 minutes must not change shows that the deduction is limited to the
    // named account.
    f.exec(QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                          "VALUES ('someone else', 'y', 500, 500)"));
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 45,
                                        {{PcColumn::SETMIN, 999999}, {PcColumn::USED, 45.2},
                                         {PcColumn::REMAIN, 999953.8}, {PcColumn::MEMBER, user},
                                         {PcColumn::MEMBERFLAG, 1}, {PcColumn::RATEPERHOUR, 20}});

    f.operations.StopStation(id, f.inputs());

    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_EQ(f.usageRecords()[0][QStringLiteral("MEMBERFLAG")].toDouble(), 1);
    EXPECT_EQ(f.usageRecords()[0][QStringLiteral("MEMBER")].toString(), user);
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("USEDMINS")].toDouble(), 45);
    const auto timeLeft = [&](const QString &name) {
        return f.rowOf(QStringLiteral("SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = ?"),
                       {name})[QStringLiteral("TIMELEFT")].toDouble();
    };
    EXPECT_DOUBLE_EQ(timeLeft(user), c.timeLeftAfter);
    EXPECT_DOUBLE_EQ(timeLeft(QStringLiteral("someone else")), 500);
    EXPECT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
}

// An INITIALTIME of 0 marks an account without a limit, whose 50 minutes stay as they are. The
// others lose the 45 charged minutes, not the 45.2 used: 120 becomes 75, and 10 becomes -35, since
// the balance is not held at zero. The quote in the name has to reach both the record and the
// deduction intact.
const MemberCase MEMBER_CASES[] = {
    {"TimeLimitedAccount", "ana", 300, 120, 75},
    {"AccountWithoutLimitKeepsItsTime", "ana", 0, 50, 50},
    {"NameWithQuote", "o'brien", 300, 120, 75},
    {"TimeLeftMayFallBelowZero", "ana", 300, 10, -35},
};

INSTANTIATE_TEST_SUITE_P(StopStation, MemberUsage, ::testing::ValuesIn(MEMBER_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A step of the usage record that fails leaves everything as it was: no record, the
// member's minutes and the usage untouched. The stop still locks the station.
TEST(StopStation, FailedStepChangesNothing)
{
    // Each case blocks one of the three writes. For PC it is updates of START that are refused,
    // which is the clearing of the row.
    const struct {
        const char *name;
        const char *table;
        const char *event;
    } cases[] = {
        {"RecordRefused", "ACCOUNTING", "INSERT"},
        {"ClearRefused", "PC", "UPDATE OF START"},
        {"DeductionRefused", "MEMBERS", "UPDATE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StationFixture f;
        f.exec(QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                              "VALUES ('ana', 'x', 120, 300)"));
        const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 45,
                                            {{PcColumn::SETMIN, 999999}, {PcColumn::USED, 45},
                                             {PcColumn::REMAIN, 999954},
                                             {PcColumn::MEMBER, QStringLiteral("ana")},
                                             {PcColumn::MEMBERFLAG, 1}});
        const QVariantMap before = f.station(id);
        // Set last, so that the rows above go in unhindered and the snapshot is complete before
        // anything is refused.
        refuseChange(f.cafe.db(), QLatin1String(c.table), QLatin1String(c.event));

        f.operations.StopStation(id, f.inputs());

        EXPECT_TRUE(f.usageRecords().isEmpty());
        EXPECT_EQ(f.station(id), before);
        EXPECT_DOUBLE_EQ(f.rowOf(QStringLiteral("SELECT TIMELEFT FROM MEMBERS"), {})
                             [QStringLiteral("TIMELEFT")].toDouble(), 120);
        EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"LOCK"});
        EXPECT_TRUE(f.tick.isOn());
        EXPECT_TRUE(f.sender.buttonsEnabled);
    }
}

TEST(StopStation, MembersInAnotherDatabaseAreDeductedWithTheRecord)
{
    StationFixture f;
    TempCafe accounts;
    f.context.account = accounts.db();
    QString error;
    ASSERT_TRUE(succeeded(runStatement(accounts.db(),
                                       QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, "
                                                      "INITIALTIME) VALUES ('ana', 'x', 120, 300)")), &error));
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 45,
                                        {{PcColumn::SETMIN, 999999}, {PcColumn::USED, 45},
                                         {PcColumn::REMAIN, 999954},
                                         {PcColumn::MEMBER, QStringLiteral("ana")},
                                         {PcColumn::MEMBERFLAG, 1}});
    auto timeLeft = [&] {
        auto q = runQuery(accounts.db(), QStringLiteral("SELECT TIMELEFT FROM MEMBERS"));
        // -1 marks a failed or empty query and cannot be mistaken for either expected balance, 120
        // or 75.
        return q && q->next() ? q->value(0).toDouble() : -1;
    };

    // An account database that refuses the deduction keeps the usage running.
    refuseChange(accounts.db(), QStringLiteral("MEMBERS"), QStringLiteral("UPDATE"));
    // The record and the clear belong to another database than the refused deduction, yet neither
    // may take effect without it.
    f.operations.StopStation(id, f.inputs());
    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_FALSE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_DOUBLE_EQ(timeLeft(), 120);

    allowChange(accounts.db(), QStringLiteral("MEMBERS"));
    // The same usage is stopped again: the refused attempt left it running, so this one writes a
    // single record and takes 45 from 120.
    f.operations.StopStation(id, f.inputs());
    EXPECT_EQ(f.usageRecords().size(), 1);
    EXPECT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_DOUBLE_EQ(timeLeft(), 75);
}

} // namespace
