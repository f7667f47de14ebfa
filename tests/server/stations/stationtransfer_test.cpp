// Transferring a usage to a free station: what the target takes over (times as they are,
// figures as whole numbers), the source cleared "OPEN", "LOCK" to the source at once and
// "START" with the remaining minutes to the target a moment later by the transfer's timer,
// the caller answered as soon as the rows have moved, the other operations on the two
// stations held back until the START has gone, and the transfers that change nothing.

#include "server/stations/stationstatus.h"
#include "server/stations/usagemove.h"
#include "support/stationfixture.h"

#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString SOURCE_IP = u"127.0.0.61"_s;
const QString TARGET_IP = u"127.0.0.62"_s;
// The target's START follows the source's LOCK after this long; short, so no test waits a
// second per transfer.
constexpr int START_DELAY_MS = 250;
constexpr int WAIT_MS = 5000;

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.operations.setTransferStartDelay(START_DELAY_MS);
        f.tick.switchOn();
    }

    // A usage running on PC01 (with `fields` on top) and a free PC02.
    qint64 addSource(const PcFields &fields)
    {
        PcFields all{{PcColumn::SETMIN, 60}, {PcColumn::USED, 22.6}, {PcColumn::REMAIN, 37.4},
                     {PcColumn::RATEPERHOUR, 20}};
        all.append(fields);
        const qint64 id = f.addStationInUse(u"PC01"_s, 22.6, all);
        f.exec(u"UPDATE PC SET IP = ? WHERE PCID = ?"_s, {SOURCE_IP, id});
        return id;
    }
    qint64 addTarget(const PcFields &fields = {{PcColumn::STATUS, StationStatus::STOP}})
    {
        return f.addStation(u" PC02 "_s, TARGET_IP, fields);
    }

    // What the station at `ip` was sent, in order.
    QList<QByteArray> received(const QString &ip) const
    {
        QList<QByteArray> datagrams;
        for (const RecordingStationSender::Sent &sent : f.sender.sent) {
            if (sent.ip == ip)
                datagrams.append(sent.datagram);
        }
        return datagrams;
    }

    // Runs the event loop until the transfer job and everything queued behind it are over.
    bool transferOver(qint64 target)
    {
        return QTest::qWaitFor([&] { return !f.operations.busy(target); }, WAIT_MS);
    }

    StationFixture f;
};

TEST_F(TransferTest, APausedUsageMovesWithItsPauseAndTheStationsAreToldInTurn)
{
    const QString started = f.when(-22.6 * 60);
    const QString pausedAt = f.when(-40);
    const qint64 from = addSource({{PcColumn::PAUSEDT, pausedAt}, {PcColumn::PAUSEMIN, 3.4},
                                   {PcColumn::STATUS, StationStatus::PAUSE}});
    const qint64 to = addTarget();

    EXPECT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    const QVariantMap moved = f.station(to);
    EXPECT_EQ(moved[u"START"_s].toString(), started);
    EXPECT_EQ(moved[u"PAUSEDT"_s].toString(), pausedAt);
    EXPECT_DOUBLE_EQ(moved[u"PAUSEMIN"_s].toDouble(), 3);
    EXPECT_DOUBLE_EQ(moved[u"USED"_s].toDouble(), 23);
    EXPECT_DOUBLE_EQ(moved[u"REMAIN"_s].toDouble(), 37);
    EXPECT_EQ(moved[u"STATUS"_s].toString(), StationStatus::STARTED);
    const QVariantMap left = f.station(from);
    EXPECT_TRUE(left[u"START"_s].isNull());
    EXPECT_TRUE(left[u"PAUSEDT"_s].isNull());
    EXPECT_DOUBLE_EQ(left[u"PAUSEMIN"_s].toDouble(), 0);
    EXPECT_EQ(left[u"STATUS"_s].toString(), StationStatus::OPEN);
    EXPECT_TRUE(f.usageRecords().isEmpty());

    EXPECT_EQ(f.logMessages(), QStringList{u"Computer transfer  -> PC01 to  PC02 "_s});
    // Answered with the rows moved: the source is locked, the target's START is still to come
    // and both stations are the transfer's until then.
    EXPECT_EQ(received(SOURCE_IP), QList<QByteArray>{"LOCK"});
    EXPECT_TRUE(received(TARGET_IP).isEmpty());
    EXPECT_TRUE(f.operations.busy(from));
    EXPECT_TRUE(f.operations.busy(to));
    EXPECT_TRUE(f.status.text().isEmpty());
    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(f.sender.buttonsEnabled);

    ASSERT_TRUE(transferOver(to));
    EXPECT_EQ(received(SOURCE_IP), QList<QByteArray>{"LOCK"});
    EXPECT_EQ(received(TARGET_IP), QList<QByteArray>{"START37"});
    EXPECT_FALSE(f.operations.busy(from));

    // The target's time goes on from the usage's first start, still paused.
    f.clock.advanceSeconds(20);
    f.operations.Tick();
    EXPECT_DOUBLE_EQ(f.station(to)[u"USED"_s].toDouble(), 22.93);
    EXPECT_DOUBLE_EQ(f.station(to)[u"REMAIN"_s].toDouble(), 37.07);
    EXPECT_DOUBLE_EQ(f.station(to)[u"PAUSEMIN"_s].toDouble(), 4); // 3 + the last minute paused
}

struct CarriedCase {
    const char *name;
    const char *column;
    QVariant onSource;
    QVariant onTarget;
};

void PrintTo(const CarriedCase &c, std::ostream *os)
{
    *os << c.name;
}

class Carried : public TransferTest, public ::testing::WithParamInterface<CarriedCase>
{
};

TEST_P(Carried, ArrivesOnTheTargetAsAWholeNumberOrAsItIs)
{
    const CarriedCase &c = GetParam();
    const qint64 from = addSource({{QLatin1String(c.column), c.onSource}});
    const qint64 to = addTarget();

    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    EXPECT_EQ(f.station(to)[QLatin1String(c.column)], c.onTarget);
}

const CarriedCase CARRIED_CASES[] = {
    // Money handed over moves exactly.
    {"AdvancePaymentWithHalf", "ADVPAY", 20.5, 20.5},
    {"AdvancePaymentWithCents", "ADVPAY", 21.25, 21.25},
    {"RateHalfToEven", "RATEPERHOUR", 25.5, 26.0},
    {"FreeMinutes", "FREEMIN", 10.5, 10.0},
    {"MinutesSet", "SETMIN", 59.7, 60.0},
    {"MemberFlag", "MEMBERFLAG", 1, 1.0},
    {"MemberName", "MEMBER", u"o'brien"_s, u"o'brien"_s},
};

INSTANTIATE_TEST_SUITE_P(Transfer, Carried, ::testing::ValuesIn(CARRIED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A usage moved to a station of another rate is charged the rate it was started with, and
// its advance payment arrives to the cent for the target's bill.
TEST_F(TransferTest, TheUsageKeepsItsRateAndItsAdvanceOnADearerStation)
{
    const qint64 from = addSource({{PcColumn::ADVPAY, 20.5}});
    const qint64 to = addTarget({{PcColumn::STATUS, StationStatus::STOP}, {PcColumn::RATEPERHOUR, 30}});
    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);
    ASSERT_TRUE(transferOver(to));

    f.operations.StopStation(to, f.inputs());

    const QList<QVariantMap> records = f.usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][u"PCNO"_s].toString().trimmed(), u"PC02"_s);
    EXPECT_DOUBLE_EQ(records[0][u"USEDMINS"_s].toDouble(), 23); // 22.6 carried as 23
    EXPECT_DOUBLE_EQ(records[0][u"AMOUNT"_s].toDouble(), 7.6667); // 20 an hour, not 30
    EXPECT_DOUBLE_EQ(f.station(to)[u"ADVPAY"_s].toDouble(), 20.5);
}

// The usage will be billed on the target: its advance payment goes along and joins the one
// still waiting there for the target's unpaid bill; the source keeps none.
// A member's usage arrives on a target that reports its state with RESUME and the member,
// so the target offers the member's logout; a target that never reported knows only START.
TEST_F(TransferTest, AMembersUsageArrivesWithTheMembersLogoutWhereTheTargetTakesIt)
{
    for (const bool targetReports : {true, false}) {
        SCOPED_TRACE(targetReports ? "target reports" : "target never reported");
        StationFixture g;
        g.operations.setTransferStartDelay(START_DELAY_MS);
        const qint64 from = g.addStationInUse(u"PC01"_s, 22.6, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 37.4}});
        g.exec(u"UPDATE PC SET IP = ?, MEMBER = 'bob', MEMBERFLAG = 1 WHERE PCID = ?"_s, {SOURCE_IP, from});
        const qint64 to = g.addStation(u"PC02"_s, TARGET_IP, {{PcColumn::STATUS, StationStatus::STOP}});
        if (targetReports)
            g.sender.reportingStations.insert(TARGET_IP);

        ASSERT_EQ(g.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !g.operations.busy(to); }, WAIT_MS));
        EXPECT_EQ(g.sender.datagrams(), (QList<QByteArray>{"LOCK", targetReports ? "RESUME37,WHObob" : "START37"}));
    }
}

TEST_F(TransferTest, TheAdvancePaymentJoinsTheOneWaitingOnTheTarget)
{
    const qint64 from = addSource({{PcColumn::ADVPAY, 50}});
    const qint64 to = addTarget({{PcColumn::STATUS, StationStatus::STOP}, {PcColumn::ADVPAY, 20}});

    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    EXPECT_DOUBLE_EQ(f.station(to)[u"ADVPAY"_s].toDouble(), 70);
    EXPECT_DOUBLE_EQ(f.station(from)[u"ADVPAY"_s].toDouble(), 0);
}

struct RefusedCase {
    const char *name;
    bool sourceInUse;
    const char *targetName;
    bool targetInUse;
    TransferOutcome outcome;
    const char *statusBar;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refused : public TransferTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(Refused, ChangesNothingAndSendsNothing)
{
    const RefusedCase &c = GetParam();
    const qint64 from = c.sourceInUse ? addSource({})
                                      : f.addStation(u"PC01"_s, SOURCE_IP, {{PcColumn::STATUS, StationStatus::STOP}});
    const qint64 to = c.targetInUse
                          ? addTarget({{PcColumn::START, f.when(-600)}, {PcColumn::SETMIN, 30},
                                       {PcColumn::REMAIN, 20}, {PcColumn::STATUS, StationStatus::STARTED}})
                          : addTarget();
    const QVariantMap sourceBefore = f.station(from);
    const QVariantMap targetBefore = f.station(to);

    EXPECT_EQ(f.operations.TransferUsage(from, QString::fromLatin1(c.targetName)), c.outcome);

    EXPECT_EQ(f.station(from), sourceBefore);
    EXPECT_EQ(f.station(to), targetBefore);
    EXPECT_TRUE(f.sender.sent.isEmpty());
    EXPECT_TRUE(f.logMessages().isEmpty());
    EXPECT_FALSE(f.operations.busy(from));
    EXPECT_FALSE(f.operations.busy(to));
    EXPECT_EQ(f.status.text(), QString::fromLatin1(c.statusBar));
    EXPECT_TRUE(f.tick.isOn());
}

const RefusedCase REFUSED_CASES[] = {
    {"TargetStartedMeanwhile", true, "PC02", true, TransferOutcome::TargetNotFree,
     "Transfer refused:  PC02  is not free"},
    {"TargetIsTheSource", true, "PC01", false, TransferOutcome::TargetNotFree,
     "Transfer refused: PC01 is not free"},
    {"NoStationOfThatName", true, "PC09", false, TransferOutcome::TargetNotFound, ""},
    {"EmptyTargetName", true, "", false, TransferOutcome::TargetNotFound, ""},
    {"SourceIdle", false, "PC02", false, TransferOutcome::SourceIdle, ""},
};

INSTANTIATE_TEST_SUITE_P(Transfer, Refused, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The operator stops the target while its transfer is still under way (0.4 of the way to
// the target's START). Carried out in the middle of the transfer, the stop would lock PC02
// and then see it unlocked by the transfer's START, with nobody charged for it. It waits
// for the START instead and locks the station last.
TEST_F(TransferTest, AStopOfTheTargetDuringTheTransferFollowsItsStart)
{
    const qint64 from = addSource({});
    const qint64 to = addTarget();
    std::optional<StationQueue::Ran> stop;
    QTimer::singleShot(START_DELAY_MS * 4 / 10, [&] { stop = f.operations.StopStation(to, f.inputs()); });

    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop.has_value(); }, WAIT_MS));
    ASSERT_TRUE(transferOver(to));

    EXPECT_EQ(stop, StationQueue::Ran::Queued);
    EXPECT_TRUE(f.station(to)[u"START"_s].isNull());
    EXPECT_EQ(f.station(to)[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_EQ(received(TARGET_IP), (QList<QByteArray>{"START37", "LOCK"}));
    EXPECT_TRUE(f.station(from)[u"START"_s].isNull());
    EXPECT_EQ(received(SOURCE_IP), QList<QByteArray>{"LOCK"});
    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_EQ(f.usageRecords()[0][u"PCNO"_s].toString(), u" PC02 "_s);
}

// Ticks while the transfer runs leave its stations alone; the next one after it counts the
// minutes from the usage's START, so none is lost.
TEST_F(TransferTest, TheTickLeavesTheTransfersStationsToTheNextTick)
{
    const qint64 from = addSource({});
    const qint64 to = addTarget();
    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);
    f.clock.advanceSeconds(60);

    f.operations.Tick();
    EXPECT_DOUBLE_EQ(f.station(to)[u"USED"_s].toDouble(), 23);

    ASSERT_TRUE(transferOver(to));
    f.operations.Tick();
    EXPECT_DOUBLE_EQ(f.station(to)[u"USED"_s].toDouble(), 23.6);
}

// A second transfer of the same usage, asked for while the first runs, follows it: from the
// target on, as the usage is there by then.
TEST_F(TransferTest, ATransferOfABusyStationWaitsForTheOneRunning)
{
    const qint64 from = addSource({});
    const qint64 to = addTarget();
    const qint64 third = f.addStation(u"PC03"_s, u"127.0.0.63"_s, {{PcColumn::STATUS, StationStatus::STOP}});
    ASSERT_EQ(f.operations.TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    EXPECT_EQ(f.operations.TransferUsage(to, u"PC03"_s), TransferOutcome::Queued);
    EXPECT_TRUE(f.station(third)[u"START"_s].isNull());

    ASSERT_TRUE(transferOver(third));
    EXPECT_FALSE(f.station(third)[u"START"_s].isNull());
    EXPECT_TRUE(f.station(to)[u"START"_s].isNull());
    EXPECT_EQ(received(TARGET_IP), (QList<QByteArray>{"START37", "LOCK"}));
    EXPECT_EQ(received(u"127.0.0.63"_s), QList<QByteArray>{"START37"});
    EXPECT_EQ(f.logMessages(), (QStringList{u"Computer transfer  -> PC01 to  PC02 "_s,
                                            u"Computer transfer  ->  PC02  to PC03"_s}));
}

TEST_F(TransferTest, AvailableStationsAreThoseWithoutAUsageByNumber)
{
    addSource({});
    addTarget();
    f.addStation(u"PC00"_s, u"127.0.0.60"_s);
    f.addStationInUse(u"PC03"_s, 5, {{PcColumn::SETMIN, 30}});

    EXPECT_EQ(availableStations(f.cafe.db()), (QStringList{u" PC02 "_s, u"PC00"_s}));
}

} // namespace
