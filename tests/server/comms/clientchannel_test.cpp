// The client channel: the command socket, a send to one station with its wait, walks over
// the stations with Abort Connecting, reply datagrams and the station buttons. Stations are
// real UDP sockets on 127.0.0.x.

#include "server/console/abortconnectingbutton.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/stationaddress.h"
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

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);
// What the console shows at each wait of the channel.
struct WaitSeen {
    double seconds = 0;
    QString status;
    bool tickOn = false;
};

class ClientChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUdpSocket probe;
        ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
        probe.close();
        channel = std::make_unique<ClientChannel>(status, tick, [this](double seconds) {
            waits.append({seconds, status.text(), tick.isOn()});
            if (duringWait)
                duringWait(waits.size());
            QCoreApplication::processEvents();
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
    std::unique_ptr<ClientChannel> channel;
};

TEST(ClientChannelWait, SendCommandWaitsTwoSecondsWhileTheConsoleKeepsWorking)
{
    QUdpSocket probe;
    ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
    probe.close();
    StatusText status;
    TickTimer tick;
    ClientChannel channel(status, tick);
    ASSERT_TRUE(channel.bind(SERVER_ADDRESS));
    StationSocket station(u"127.0.0.21"_s);
    ASSERT_TRUE(station.bound());
    tick.switchOn();

    WaitSeen seen;
    bool consoleWorked = false;
    QTimer::singleShot(300, [&] {
        consoleWorked = true;
        seen = {0, status.text(), tick.isOn()};
    });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(channel.SendCommand(station.ip(), "RESTART"));

    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_TRUE(consoleWorked);
    EXPECT_EQ(seen.status, u"RESTART127.0.0.21"_s);
    EXPECT_FALSE(seen.tickOn);
    EXPECT_TRUE(status.text().isEmpty());
    EXPECT_TRUE(tick.isOn());
    EXPECT_EQ(channel.currentStationAddress(), station.ip());
    channel.sendDatagram(station.ip(), END_MARK);
    EXPECT_EQ(station.receivedUntilEnd(), QList<QByteArray>{"RESTART"});
}

struct SendCase {
    const char *name;
    QString ip;
    bool tickOnBefore;
    bool sent;
};

// A station that is switched off, an address that is no address, and a send inside an
// operation that has switched the tick off: each waits its two seconds with the text in
// the status bar, and the tick ends as it was before the send.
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
        EXPECT_EQ(waits[0].seconds, ClientChannel::SEND_WAIT_SECONDS);
        EXPECT_EQ(waits[0].status, u"LOCK"_s + c.ip);
        EXPECT_FALSE(waits[0].tickOn);
        EXPECT_EQ(tick.isOn(), c.tickOnBefore);
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_EQ(channel->currentStationAddress(), c.ip);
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
        {"all", WalkScope::All, u"PC5"_s, 0, {0, 1, 2, 3, 4}, u"127.0.0.35"_s},
        {"selected only", WalkScope::SelectedOnly, u"PC5"_s, 0, {2}, u"127.0.0.33"_s},
        {"selected name of no station", WalkScope::SelectedOnly, u"PC9"_s, 0, {}, u"127.0.0.35"_s},
        {"aborted at the third", WalkScope::All, QString(), 3, {0, 1, 2}, u"127.0.0.33"_s},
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
        channel->setAbortConnectingVisible(true);

        channel->WalkStations(*stations, {"REFRESH", u" Refreshing"_s, 1.0}, c.scope,
                              c.selectedName);
        channel->setAbortConnectingVisible(false);

        QList<WaitSeen> expectedWaits;
        for (int index : c.sentTo)
            expectedWaits.append({1.0, WALK_STATIONS[index].pcno + u" Refreshing"_s, false});
        ASSERT_EQ(waits.size(), expectedWaits.size());
        for (qsizetype i = 0; i < waits.size(); ++i) {
            EXPECT_EQ(waits[i].seconds, expectedWaits[i].seconds);
            EXPECT_EQ(waits[i].status, expectedWaits[i].status);
            EXPECT_EQ(waits[i].tickOn, false);
        }
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->interruptRequested());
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
// still waits at each station.
TEST_F(ClientChannelTest, WalkWithoutADatagramOnlyWaits)
{
    StationSocket station(u"127.0.0.36"_s);
    ASSERT_TRUE(station.bound());
    channel->WalkStations({{u"PC6"_s, station.ip()}, {u"PC7"_s, u"127.0.0.37"_s}},
                          {QByteArray(), u" Proxy"_s, 2.0}, WalkScope::All, QString());
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[0].seconds, 2.0);
    EXPECT_TRUE(waits[0].status.isEmpty());
    endTraffic({&station});
    EXPECT_TRUE(station.receivedUntilEnd().isEmpty());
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

    ClientChannel second(status, tick);
    error.clear();
    EXPECT_FALSE(second.bind(SERVER_ADDRESS, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(second.isBound());
}

// The station operations send at once, without the channel's wait, and reach the console's
// station buttons through the channel.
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
