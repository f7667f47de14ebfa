// The client channel: the command socket, a send to one station with its status text, walks
// over the stations as jobs with Abort Connecting, reply datagrams and the station buttons.
// Stations are real UDP sockets on 127.0.0.x.

#include "server/console/abortconnectingbutton.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/stationaddress.h"
#include "server/comms/stationwalk.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "support/portoffset.h"
#include "support/stationsocket.h"
#include "support/tempcafe.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);
constexpr int WALK_END_WAIT_MS = 5000;
// What the console shows as each delay of the channel begins.
struct WaitSeen {
    double seconds = 0;
    QString status;
    bool tickOn = false;
};

// Until `walk` has finished; how it ended.
std::optional<StationWalk::Result> walkResult(StationWalk *walk)
{
    if (!walk)
        return std::nullopt;
    QSignalSpy finished(walk, &StationWalk::finished);
    if (!finished.wait(WALK_END_WAIT_MS))
        return std::nullopt;
    return finished.at(0).at(0).value<StationWalk::Result>();
}

class ClientChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUdpSocket probe;
        ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
        probe.close();
        channel = std::make_unique<ClientChannel>(status, [this](double seconds) {
            waits.append({seconds, status.text(), tick.isOn()});
            if (duringWait)
                duringWait(waits.size());
            return delayMs;
        });
        QString error;
        ASSERT_TRUE(channel->bind(SERVER_ADDRESS, &error)) << error.toStdString();
    }

    // Marks the end of what the channel sent to each station.
    void endTraffic(const QList<StationSocket *> &stations)
    {
        channel->setRemotePort(PortId::ClientCommand);
        for (StationSocket *station : stations)
            channel->sendDatagram(station->ip(), END_MARK);
    }

    StatusText status;
    TickTimer tick;
    QList<WaitSeen> waits;
    std::function<void(qsizetype waitNumber)> duringWait;
    int delayMs = 1;
    std::unique_ptr<ClientChannel> channel;
};

// The real delay: the send returns at once, the text goes two seconds later, the tick runs on.
TEST(ClientChannelStatus, SendCommandReturnsAtOnceAndItsTextGoesAfterTwoSeconds)
{
    QUdpSocket probe;
    ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
    probe.close();
    StatusText status;
    ClientChannel channel(status);
    ASSERT_TRUE(channel.bind(SERVER_ADDRESS));
    StationSocket station(u"127.0.0.21"_s);
    ASSERT_TRUE(station.bound());
    QSignalSpy shown(&status, &StatusText::changed);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(channel.SendCommand(station.ip(), "RESTART"));
    EXPECT_LT(elapsed.elapsed(), 1000);

    EXPECT_EQ(status.text(), u"RESTART127.0.0.21"_s);
    EXPECT_EQ(channel.currentStationAddress(), station.ip());
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_TRUE(status.text().isEmpty());
    channel.sendDatagram(station.ip(), END_MARK);
    EXPECT_EQ(station.receivedUntilEnd(), QList<QByteArray>{"RESTART"});
}

// A text another operation put in the status bar meanwhile is not the send's to clear.
TEST_F(ClientChannelTest, ASendClearsOnlyItsOwnStatusText)
{
    delayMs = 20;
    channel->SendCommand(u"127.0.0.22"_s, "LOCK");
    status.setText(u"Wait starting computer ..... 127.0.0.23"_s);
    QTest::qWait(60);
    EXPECT_EQ(status.text(), u"Wait starting computer ..... 127.0.0.23"_s);
}

struct SendCase {
    const char *name;
    QString ip;
    bool tickOnBefore;
    bool sent;
};

// A station that is switched off, an address that is no address, and a send while the tick
// is off: each shows its text for two seconds and leaves the tick as it was.
TEST_F(ClientChannelTest, SendCommandCompletesWhateverTheStationDoes)
{
    const SendCase cases[] = {
        {"station switched off", u"127.0.0.22"_s, true, true},
        {"tick already off", u"127.0.0.22"_s, false, true},
        {"name instead of an address", u"pc-22.cafe"_s, true, false},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        c.tickOnBefore ? tick.switchOn() : tick.switchOff();

        EXPECT_EQ(channel->SendCommand(c.ip, "LOCK"), c.sent);

        ASSERT_EQ(waits.size(), 1);
        EXPECT_EQ(waits[0].seconds, ClientChannel::SEND_STATUS_SECONDS);
        EXPECT_EQ(waits[0].status, u"LOCK"_s + c.ip);
        EXPECT_EQ(tick.isOn(), c.tickOnBefore);
        EXPECT_EQ(channel->currentStationAddress(), c.ip);
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.text().isEmpty(); }, 5000));
    }
}

// The stations of the walk tests, in the order they were added to PC (not PCNO's order).
const QList<StationAddress> WALK_STATIONS = {
    {u"PC3"_s, u"127.0.0.31"_s}, {u"PC1"_s, u"127.0.0.32"_s}, {u"PC5"_s, u"127.0.0.33"_s},
    {u"PC2"_s, u"127.0.0.34"_s}, {u"PC4"_s, u"127.0.0.35"_s},
};

struct WalkCase {
    const char *name;
    WalkScope scope;
    QString selectedName;
    int abortDuringWait; // 0: Abort Connecting is not pressed
    QList<int> sentTo;   // indexes into WALK_STATIONS
    QString currentAddressAfter;
    StationWalk::Result result;
};

TEST_F(ClientChannelTest, WalkSendsInStoredOrderToTheChosenStationsUntilAborted)
{
    TempCafe cafe;
    for (const StationAddress &station : WALK_STATIONS) {
        ASSERT_TRUE(runStatement(cafe.db(), u"INSERT INTO PC (PCNO, IP) VALUES (?, ?)"_s,
                                 {station.pcno, station.ip}));
    }
    const auto stations = readStationAddresses(cafe.db());
    ASSERT_TRUE(stations.has_value());
    ASSERT_EQ(*stations, WALK_STATIONS);

    QWidget console;
    AbortConnectingButton abort(*channel, &console);
    console.show();

    const WalkCase cases[] = {
        {"all", WalkScope::All, u"PC5"_s, 0, {0, 1, 2, 3, 4}, u"127.0.0.35"_s,
         StationWalk::Result::Completed},
        {"selected only", WalkScope::SelectedOnly, u"PC5"_s, 0, {2}, u"127.0.0.33"_s,
         StationWalk::Result::Completed},
        {"selected name of no station", WalkScope::SelectedOnly, u"PC9"_s, 0, {}, u"127.0.0.35"_s,
         StationWalk::Result::Completed},
        {"aborted at the third", WalkScope::All, QString(), 3, {0, 1, 2}, u"127.0.0.33"_s,
         StationWalk::Result::Aborted},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<StationSocket>> sockets;
        QList<StationSocket *> all;
        for (const StationAddress &station : WALK_STATIONS) {
            sockets.push_back(std::make_unique<StationSocket>(station.ip));
            ASSERT_TRUE(sockets.back()->bound());
            all.append(sockets.back().get());
        }
        waits.clear();
        duringWait = [&](qsizetype waitNumber) {
            if (waitNumber == c.abortDuringWait)
                QTest::mouseClick(&abort, Qt::LeftButton);
        };
        tick.switchOn();

        StationWalk *walk = channel->WalkStations(*stations, {"REFRESH", u" Refreshing"_s, 1.0},
                                                  c.scope, c.selectedName);
        ASSERT_TRUE(walk);
        EXPECT_TRUE(abort.isVisible());
        EXPECT_EQ(walkResult(walk), c.result);

        QList<WaitSeen> expectedWaits;
        for (int index : c.sentTo)
            expectedWaits.append({1.0, WALK_STATIONS[index].pcno + u" Refreshing"_s, true});
        ASSERT_EQ(waits.size(), expectedWaits.size());
        for (qsizetype i = 0; i < waits.size(); ++i) {
            EXPECT_EQ(waits[i].seconds, expectedWaits[i].seconds);
            EXPECT_EQ(waits[i].status, expectedWaits[i].status);
            EXPECT_EQ(waits[i].tickOn, expectedWaits[i].tickOn);
        }
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->walkRunning());
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_TRUE(abort.isHidden());
        EXPECT_EQ(channel->currentStationAddress(), c.currentAddressAfter);
        endTraffic(all);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QList<QByteArray> expected = c.sentTo.contains(int(i)) ? QList<QByteArray>{"REFRESH"}
                                                                          : QList<QByteArray>{};
            EXPECT_EQ(all[i]->receivedUntilEnd(), expected) << all[i]->ip().toStdString();
        }
    }
}

// A walk step that sends nothing (Send Setting with neither Enable nor Disable chosen)
// still stays at each station.
TEST_F(ClientChannelTest, WalkWithoutADatagramOnlyWaits)
{
    StationSocket station(u"127.0.0.36"_s);
    ASSERT_TRUE(station.bound());
    StationWalk *walk = channel->WalkStations({{u"PC6"_s, station.ip()}, {u"PC7"_s, u"127.0.0.37"_s}},
                                              {QByteArray(), u" Proxy"_s, 2.0}, WalkScope::All, QString());
    EXPECT_EQ(walkResult(walk), StationWalk::Result::Completed);
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[0].seconds, 2.0);
    EXPECT_TRUE(waits[0].status.isEmpty());
    endTraffic({&station});
    EXPECT_TRUE(station.receivedUntilEnd().isEmpty());
}

// A walk does not hold the console: while it stays at a station the tick stays on, other
// events are handled (here a station operation's command goes out), and a second walk is
// refused until this one ends. Abort Connecting lets the current station's step run out and
// then ends the walk.
TEST_F(ClientChannelTest, TheConsoleWorksOnWhileAWalkRunsAndAbortEndsItAfterTheCurrentStation)
{
    std::vector<std::unique_ptr<StationSocket>> sockets;
    QList<StationAddress> stations;
    for (int i = 0; i < 4; ++i) {
        const QString ip = u"127.0.0.%1"_s.arg(44 + i);
        sockets.push_back(std::make_unique<StationSocket>(ip));
        ASSERT_TRUE(sockets.back()->bound());
        stations.append({u"PC%1"_s.arg(i + 1), ip});
    }
    StationSocket other(u"127.0.0.49"_s);
    ASSERT_TRUE(other.bound());
    ChannelStationSender sender(*channel);
    delayMs = 60;
    tick.switchOn();
    QList<int> reached;
    bool handledDuringTheWalk = false;

    StationWalk *walk = channel->WalkStations(stations, {"REFRESH", u" Refreshing"_s, 1.0},
                                              WalkScope::All, QString());
    ASSERT_TRUE(walk);
    EXPECT_FALSE(channel->WalkStations(stations, {"SHUTDOWN", u" Shutdown"_s, 1.0}, WalkScope::All,
                                       QString()));
    QObject::connect(walk, &StationWalk::progress, [&](const QString &, int index, int count) {
        EXPECT_EQ(count, 4);
        reached.append(index);
        if (index == 1) {
            // In a later turn of the event loop, while the walk stays at PC2.
            QTimer::singleShot(0, [&] {
                handledDuringTheWalk = channel->walkRunning() && tick.isOn();
                sender.SendCommand(other.ip(), "LOCK");
                channel->abortWalk();
            });
        }
    });

    EXPECT_EQ(walkResult(walk), StationWalk::Result::Aborted);
    EXPECT_TRUE(handledDuringTheWalk);
    EXPECT_EQ(reached, (QList<int>{0, 1}));
    EXPECT_FALSE(channel->walkRunning());
    EXPECT_TRUE(tick.isOn());
    endTraffic({sockets[1].get(), sockets[2].get(), &other});
    EXPECT_EQ(sockets[1]->receivedUntilEnd(), QList<QByteArray>{"REFRESH"});
    EXPECT_TRUE(sockets[2]->receivedUntilEnd().isEmpty());
    EXPECT_EQ(other.receivedUntilEnd(), QList<QByteArray>{"LOCK"});
}

TEST_F(ClientChannelTest, RemotePortChoosesStationProgramOrStationUpdater)
{
    StationSocket program(u"127.0.0.41"_s, PortId::ClientCommand);
    StationSocket updater(u"127.0.0.41"_s, PortId::Updater);
    ASSERT_TRUE(program.bound());
    ASSERT_TRUE(updater.bound());

    channel->setRemotePort(PortId::Updater);
    channel->sendDatagram(program.ip(), "UPDATECLIENTPROG");
    channel->sendDatagram(program.ip(), END_MARK);
    channel->setRemotePort(PortId::ClientCommand);
    channel->sendDatagram(program.ip(), "SHUTDOWN");

    endTraffic({&program});
    EXPECT_EQ(updater.receivedUntilEnd(), QList<QByteArray>{"UPDATECLIENTPROG"});
    EXPECT_EQ(program.receivedUntilEnd(), QList<QByteArray>{"SHUTDOWN"});
}

TEST_F(ClientChannelTest, ReplyDatagramsArriveWithTheirSender)
{
    StationSocket station(u"127.0.0.42"_s);
    ASSERT_TRUE(station.bound());
    QSignalSpy replies(channel.get(), &ClientChannel::replyReceived);

    station.socket().writeDatagram("PROGLISTRUNNING,Notepad,Calculator", SERVER_ADDRESS,
                                   port(PortId::ServerCommand));

    ASSERT_TRUE(replies.wait(5000));
    EXPECT_EQ(replies[0][0].toByteArray(), "PROGLISTRUNNING,Notepad,Calculator");
    EXPECT_EQ(replies[0][1].value<QHostAddress>(), QHostAddress(station.ip()));
}

TEST_F(ClientChannelTest, CommandSocketIsBoundOnceAndAPortInUseIsReported)
{
    EXPECT_TRUE(channel->isBound());
    EXPECT_EQ(channel->localAddress(), SERVER_ADDRESS);
    EXPECT_EQ(channel->localPort(), port(PortId::ServerCommand));

    QString error;
    EXPECT_FALSE(channel->bind(SERVER_ADDRESS, &error));
    EXPECT_FALSE(error.isEmpty());

    ClientChannel second(status);
    error.clear();
    EXPECT_FALSE(second.bind(SERVER_ADDRESS, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(second.isBound());
}

// The station operations send at once, without the channel's status text, and reach the
// console's station buttons through the channel.
TEST_F(ClientChannelTest, StationOperationsSendAtOnceAndSwitchTheStationButtons)
{
    StationSocket station(u"127.0.0.43"_s);
    ASSERT_TRUE(station.bound());
    ChannelStationSender sender(*channel);
    QSignalSpy buttons(channel.get(), &ClientChannel::stationButtonsChanged);

    sender.setStationButtonsEnabled(false);
    EXPECT_TRUE(sender.SendCommand(station.ip(), "START60"));
    sender.setStationButtonsEnabled(true);

    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(channel->currentStationAddress(), station.ip());
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0][0].toBool());
    EXPECT_TRUE(buttons[1][0].toBool());
    EXPECT_TRUE(channel->stationButtonsEnabled());
    endTraffic({&station});
    EXPECT_EQ(station.receivedUntilEnd(), QList<QByteArray>{"START60"});
}

} // namespace
