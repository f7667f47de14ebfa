// Transferring a usage to a free station: what the target takes over (times as they are,
// figures as whole numbers), the source cleared "OPEN", "LOCK" to the source and "START" with
// the remaining minutes to the target over real UDP sockets on 127.0.0.x, the waits and the
// status bar, and the transfers that change nothing.

#include "server/comms/clientchannel.h"
#include "server/stations/stationstatus.h"
#include "server/comms/transferusage.h"
#include "support/portoffset.h"
#include "support/stationfixture.h"
#include "support/stationsocket.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// The transfer tests seed station rows through the fixture, call TransferUsage and then compare
// the rows, datagrams, log, status bar and waits with hand-worked values. UsageTransfer gets a
// wait callback that takes a snapshot and returns without sleeping, which lets a test see the
// state in the middle of a transfer. The two StationSocket objects listen at the source's and the
// target's addresses, so these addresses must match the IPs in the rows. SetUp has to bind the
// channel before the transfer is built on it.
const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);
const QString SOURCE_IP = u"127.0.0.61"_s;
const QString TARGET_IP = u"127.0.0.62"_s;

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUdpSocket probe;
        ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
        // The probe only shows that the port can be bound; it is closed before the channel binds
        // on the same address. A failed ASSERT in SetUp keeps the test body from running.
        probe.close();
        channel = std::make_unique<ClientChannel>(*f.context.status);
        QString error;
        ASSERT_TRUE(channel->bind(SERVER_ADDRESS, &error)) << error.toStdString();
        transfer = std::make_unique<UsageTransfer>(f.context, *channel, [this](double seconds) {
            // The snapshot is taken before events are processed, so it holds what the transfer had
            // set at the moment it asked to wait.
            waits.append({seconds, f.status.text(), f.tick.isOn(), channel->stationButtonsEnabled()});
            QCoreApplication::processEvents();
        });
        source = std::make_unique<StationSocket>(SOURCE_IP);
        target = std::make_unique<StationSocket>(TARGET_IP);
        ASSERT_TRUE(source->bound() && target->bound());
        // The tick starts switched on, so finding it off in a wait and on afterwards shows that
        // the transfer stopped and resumed it.
        f.tick.switchOn();
    }

    // A usage running on PC01 (with `fields` on top) and a free PC02.
    qint64 addSource(const PcFields &fields)
    {
        PcFields all{{PcColumn::SETMIN, 60}, {PcColumn::USED, 22.6}, {PcColumn::REMAIN, 37.4},
                     {PcColumn::RATEPERHOUR, 20}};
        // The caller's fields go last because they may name a column that already has a default:
        // RateHalfToEven adds a rate of 25.5 after the 20 and expects 26, so the later entry has
        // to win.
        all.append(fields);
        const qint64 id = f.addStationInUse(u"PC01"_s, 22.6, all);
        // addStationInUse is given no address, so the row gets the source socket's IP here;
        // otherwise "LOCK" would not be sent to that socket.
        f.exec(u"UPDATE PC SET IP = ? WHERE PCID = ?"_s, {SOURCE_IP, id});
        return id;
    }
    qint64 addTarget(const PcFields &fields = {{PcColumn::STATUS, StationStatus::STOP}})
    {
        // The spaces around the name are deliberate: the tests ask for "PC02" and must still find
        // this row, while the log and the refusal message show the name as stored.
        return f.addStation(u" PC02 "_s, TARGET_IP, fields);
    }

    // What each station received, in order, once all of it has arrived.
    QList<QByteArray> received(StationSocket &station)
    {
        // The mark goes out after whatever the transfer sent, so an empty list means that nothing
        // was sent, not that something is still on its way.
        channel->sendDatagram(station.ip(), END_MARK);
        return station.receivedUntilEnd();
    }

    // The callback fills this by position, so the order of the fields must stay in step with the
    // braces there.
    struct WaitSeen {
        double seconds;
        QString status;
        bool tickOn;
        bool buttonsEnabled;
    };

    // Members are destroyed in reverse order: the transfer goes before the channel it uses, and
    // the channel before the fixture whose status bar it was given.
    StationFixture f;
    std::unique_ptr<ClientChannel> channel;
    std::unique_ptr<UsageTransfer> transfer;
    std::unique_ptr<StationSocket> source;
    std::unique_ptr<StationSocket> target;
    QList<WaitSeen> waits;
};

TEST_F(TransferTest, APausedUsageMovesWithItsPauseAndTheStationsAreToldOverUdp)
{
    // Offsets are in seconds: 22.6 minutes back is 1356 seconds, which agrees with the USED value
    // of the source.
    const QString started = f.when(-22.6 * 60);
    const QString pausedAt = f.when(-40);
    const qint64 from = addSource({{PcColumn::PAUSEDT, pausedAt}, {PcColumn::PAUSEMIN, 3.4},
                                   {PcColumn::STATUS, StationStatus::PAUSE}});
    const qint64 to = addTarget();

    EXPECT_EQ(transfer->TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    const QVariantMap moved = f.station(to);
    EXPECT_EQ(moved[u"START"_s].toString(), started);
    EXPECT_EQ(moved[u"PAUSEDT"_s].toString(), pausedAt);
    // The minutes are rounded one by one: 3.4 becomes 3, 22.6 becomes 23 and 37.4 becomes 37, and
    // 37 is also the figure sent with "START".
    EXPECT_DOUBLE_EQ(moved[u"PAUSEMIN"_s].toDouble(), 3);
    EXPECT_DOUBLE_EQ(moved[u"USED"_s].toDouble(), 23);
    EXPECT_DOUBLE_EQ(moved[u"REMAIN"_s].toDouble(), 37);
    // The source stood at PAUSE, yet the target is STARTED; what carries the pause over is
    // PAUSEDT.
    EXPECT_EQ(moved[u"STATUS"_s].toString(), StationStatus::STARTED);
    const QVariantMap left = f.station(from);
    EXPECT_TRUE(left[u"START"_s].isNull());
    EXPECT_TRUE(left[u"PAUSEDT"_s].isNull());
    EXPECT_DOUBLE_EQ(left[u"PAUSEMIN"_s].toDouble(), 0);
    EXPECT_EQ(left[u"STATUS"_s].toString(), StationStatus::OPEN);
    // Moving a usage does not end it, so no usage record may be written.
    EXPECT_TRUE(f.usageRecords().isEmpty());

    EXPECT_EQ(received(*source), QList<QByteArray>{"LOCK"});
    EXPECT_EQ(received(*target), QList<QByteArray>{"START37"});
    EXPECT_EQ(f.logMessages(), QStringList{u"Computer transfer  -> PC01 to  PC02 "_s});
    // One wait follows the lock and one the start, in that order, so the source is locked before
    // the target starts.
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[0].status, u"LOCK "_s + SOURCE_IP);
    EXPECT_EQ(waits[1].status, u"Started "_s + TARGET_IP);
    for (const WaitSeen &wait : waits) {
        EXPECT_DOUBLE_EQ(wait.seconds, 1.0);
        EXPECT_FALSE(wait.tickOn);
        EXPECT_FALSE(wait.buttonsEnabled);
    }
    EXPECT_EQ(channel->currentStationAddress(), TARGET_IP);
    EXPECT_TRUE(f.status.text().isEmpty());
    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(channel->stationButtonsEnabled());

    // The target's time goes on from the usage's first start, still paused.
    f.clock.advanceSeconds(20);
    f.operations.Tick();
    // Time is counted from START, not from the rounded 23: 22.6 minutes plus 20 seconds is 22.93,
    // and 60 less that leaves 37.07. The pause began 40 seconds before the transfer, so 20 more
    // make the full minute added to 3.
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

// GoogleTest finds this overload through the type's namespace and prints the case by name instead
// of dumping its bytes.
void PrintTo(const CarriedCase &c, std::ostream *os)
{
    *os << c.name;
}

// TransferTest is a plain fixture, so WithParamInterface is what adds GetParam.
class Carried : public TransferTest, public ::testing::WithParamInterface<CarriedCase>
{
};

TEST_P(Carried, ArrivesOnTheTargetAsAWholeNumberOrAsItIs)
{
    const CarriedCase &c = GetParam();
    const qint64 from = addSource({{QLatin1String(c.column), c.onSource}});
    const qint64 to = addTarget();

    ASSERT_EQ(transfer->TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

    EXPECT_EQ(f.station(to)[QLatin1String(c.column)], c.onTarget);
}

// Halves go to the even neighbour: 20.5 gives 20 and 10.5 gives 10, where rounding half up would
// give 21 and 11. Text is carried unchanged, quote included.
const CarriedCase CARRIED_CASES[] = {
    {"AdvancePaymentHalfDown", "ADVPAY", 20.5, 20.0},
    {"AdvancePaymentHalfUp", "ADVPAY", 21.5, 22.0},
    {"RateHalfToEven", "RATEPERHOUR", 25.5, 26.0},
    {"FreeMinutes", "FREEMIN", 10.5, 10.0},
    {"MinutesSet", "SETMIN", 59.7, 60.0},
    {"MemberFlag", "MEMBERFLAG", 1, 1.0},
    {"MemberName", "MEMBER", u"o'brien"_s, u"o'brien"_s},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Transfer, Carried, ::testing::ValuesIn(CARRIED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The usage will be billed on the target: its advance payment goes along and joins the one
// still waiting there for the target's unpaid bill; the source keeps none.
TEST_F(TransferTest, TheAdvancePaymentJoinsTheOneWaitingOnTheTarget)
{
    const qint64 from = addSource({{PcColumn::ADVPAY, 50}});
    // Passing fields replaces addTarget's default argument, so STATUS has to be given again beside
    // the payment.
    const qint64 to = addTarget({{PcColumn::STATUS, StationStatus::STOP}, {PcColumn::ADVPAY, 20}});

    ASSERT_EQ(transfer->TransferUsage(from, u"PC02"_s), TransferOutcome::Transferred);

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
    // The idle source keeps the same name and address, so the source socket would still catch a
    // datagram sent to it.
    const qint64 from = c.sourceInUse ? addSource({})
                                      : f.addStation(u"PC01"_s, SOURCE_IP, {{PcColumn::STATUS, StationStatus::STOP}});
    const qint64 to = c.targetInUse
                          ? addTarget({{PcColumn::START, f.when(-600)}, {PcColumn::SETMIN, 30},
                                       {PcColumn::REMAIN, 20}, {PcColumn::STATUS, StationStatus::STARTED}})
                          : addTarget();
    // Whole rows are kept, so a change in a column the test does not name is caught too.
    const QVariantMap sourceBefore = f.station(from);
    const QVariantMap targetBefore = f.station(to);

    EXPECT_EQ(transfer->TransferUsage(from, QString::fromLatin1(c.targetName)), c.outcome);

    EXPECT_EQ(f.station(from), sourceBefore);
    EXPECT_EQ(f.station(to), targetBefore);
    EXPECT_TRUE(received(*source).isEmpty());
    EXPECT_TRUE(received(*target).isEmpty());
    EXPECT_TRUE(f.logMessages().isEmpty());
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(f.status.text(), QString::fromLatin1(c.statusBar));
    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(channel->stationButtonsEnabled());
}

// Only a target that exists but is taken leaves a message. A source named as its own target counts
// as taken, since its usage is still running.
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

TEST_F(TransferTest, AvailableStationsAreThoseWithoutAUsageByNumber)
{
    addSource({});
    addTarget();
    f.addStation(u"PC00"_s, u"127.0.0.60"_s);
    f.addStationInUse(u"PC03"_s, 5, {{PcColumn::SETMIN, 30}});

    // PC01 and PC03 are in use and drop out. Compared as raw text, " PC02 " comes before "PC00"
    // because a space sorts before "P".
    EXPECT_EQ(availableStations(f.cafe.db()), (QStringList{u" PC02 "_s, u"PC00"_s}));
}

} // namespace
