// The client channel: the command socket, a send to one station with its status text, walks
// over the stations as jobs with Abort Connecting, reply datagrams and the station buttons.
// Stations are real UDP sockets on 127.0.0.x.

#include "server/console/abortconnectingbutton.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/commanddelivery.h"
#include "common/protocolnumberedcommand.h"
#include "support/manualclock.h"
#include "server/comms/stationaddress.h"
#include "server/comms/stationwalk.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "support/portoffset.h"
#include "support/stationsocket.h"
#include "support/tempcafe.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <array>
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
        // A test may have left the updater's port selected, so the station program's port is
        // chosen first. The mark lets a station that was sent nothing be told from one whose
        // datagram has not arrived yet.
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

// `sent` is what SendCommand must return, which tells whether the datagram went out and not
// whether a station received it.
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
    QByteArray datagram;
    QList<int> sentTo; // indexes into WALK_STATIONS
    QString currentAddressAfter;
};

// Stations that do not acknowledge are sent the command once, all in the walk's first turn:
// the walk ends without a single wait.
TEST_F(ClientChannelTest, WalkSendsToTheChosenStationsAtOnce)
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
        {"all", WalkScope::All, u"PC5"_s, "REFRESH", {0, 1, 2, 3, 4}, u"127.0.0.35"_s},
        {"selected only", WalkScope::SelectedOnly, u"PC5"_s, "REFRESH", {2}, u"127.0.0.33"_s},
        {"selected name of no station", WalkScope::SelectedOnly, u"PC9"_s, "REFRESH", {}, u"127.0.0.35"_s},
        {"nothing to send", WalkScope::All, QString(), QByteArray(), {}, u"127.0.0.35"_s},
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
        channel->setCurrentStationAddress(QString());
        waits.clear();
        tick.switchOn();

        StationWalk *walk = channel->WalkStations(*stations, {c.datagram, u" Refreshing"_s}, c.scope,
                                                  c.selectedName);
        ASSERT_TRUE(walk);
        EXPECT_TRUE(abort.isVisible());
        EXPECT_EQ(walkResult(walk), StationWalk::Result::Completed);

        EXPECT_TRUE(waits.isEmpty());
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->walkRunning());
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_TRUE(abort.isHidden());
        EXPECT_EQ(channel->currentStationAddress(), c.currentAddressAfter);
        endTraffic(all);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QList<QByteArray> expected = c.sentTo.contains(int(i)) ? QList<QByteArray>{c.datagram}
                                                                          : QList<QByteArray>{};
            EXPECT_EQ(all[i]->receivedUntilEnd(), expected) << all[i]->ip().toStdString();
        }
    }
}

// A station program that acknowledges: it counts the numbered commands it receives and
// answers each with its ACK, unless it stays silent.
class AnsweringStation
{
public:
    AnsweringStation(const QString &ip, bool answers)
        : m_ip(ip)
        , m_answers(answers)
    {
        m_bound = m_socket.bind(QHostAddress(ip), port(PortId::ClientCommand));
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram.data());
                if (!numbered)
                    continue;
                m_received.append(numbered->command);
                if (m_answers)
                    m_socket.writeDatagram(CommandAcknowledgement{numbered->number}.build(),
                                           datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        });
    }

    bool bound() const { return m_bound; }
    QString ip() const { return m_ip; }
    const QList<QByteArray> &received() const { return m_received; }

private:
    QString m_ip;
    bool m_answers;
    QUdpSocket m_socket;
    bool m_bound = false;
    QList<QByteArray> m_received;
};

struct AnswerCase {
    const char *name;
    bool abortWhileWaiting;
    StationWalk::Result result;
    int sendsToTheSilentStation; // the first send and its resends
};

// Stations that acknowledge get the walk's command numbered: the walk waits for their
// answers, shows how many came, and ends when the silent one is given up after its last
// resend, or at once at Abort Connecting, after which nothing more is sent.
TEST_F(ClientChannelTest, AWalkWaitsForTheAnswersAndAbortEndsTheResends)
{
    const AnswerCase cases[] = {
        {"waits out the silent station", false, StationWalk::Result::Completed,
         1 + int(CommandDelivery::RESEND_WAITS_MS.size())},
        {"aborted while waiting", true, StationWalk::Result::Aborted, 1},
    };
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC));
    QWidget console;
    AbortConnectingButton abort(*channel, &console);
    console.show();
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        channel->startDelivery(clock);
        std::vector<std::unique_ptr<AnsweringStation>> answering;
        QList<StationAddress> stations;
        for (int i = 0; i < 3; ++i) {
            answering.push_back(std::make_unique<AnsweringStation>(u"127.0.0.%1"_s.arg(51 + i), i != 2));
            ASSERT_TRUE(answering.back()->bound());
            channel->delivery()->noteAcknowledging(answering.back()->ip());
            stations.append({u"PC%1"_s.arg(i + 1), answering.back()->ip()});
        }
        StationSocket plain(u"127.0.0.54"_s);
        ASSERT_TRUE(plain.bound());
        stations.append({u"PC4"_s, plain.ip()});
        QList<std::array<int, 3>> progress;

        StationWalk *walk = channel->WalkStations(stations, {"REFRESH", u" Refreshing"_s}, WalkScope::All,
                                                  QString());
        ASSERT_TRUE(walk);
        QObject::connect(walk, &StationWalk::progress, [&](int answered, int awaited, int sent) {
            progress.append({answered, awaited, sent});
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return walk->answeredCount() == 2; }, 5000));
        EXPECT_TRUE(walk->isRunning());
        EXPECT_EQ(status.text(), u"Refreshing: 2 of 3 stations answered"_s);
        EXPECT_EQ(progress, (QList<std::array<int, 3>>{{0, 3, 4}, {1, 3, 4}, {2, 3, 4}}));

        QSignalSpy finished(walk, &StationWalk::finished);
        if (c.abortWhileWaiting)
            QTest::mouseClick(&abort, Qt::LeftButton);
        for (qint64 wait : CommandDelivery::RESEND_WAITS_MS) {
            clock.advanceMilliseconds(wait);
            channel->delivery()->resendDue();
        }
        clock.advanceMilliseconds(CommandDelivery::LAST_ANSWER_WAIT_MS);
        channel->delivery()->resendDue();
        ASSERT_TRUE(finished.count() == 1 || finished.wait(WALK_END_WAIT_MS));
        EXPECT_EQ(finished.at(0).at(0).value<StationWalk::Result>(), c.result);
        EXPECT_EQ(walk->answeredCount(), 2);
        EXPECT_FALSE(channel->delivery()->hasPending(answering[2]->ip()));

        endTraffic({&plain});
        EXPECT_EQ(plain.receivedUntilEnd(), QList<QByteArray>{"REFRESH"});
        QTest::qWait(50);
        EXPECT_EQ(answering[0]->received(), QList<QByteArray>{"REFRESH"});
        EXPECT_EQ(answering[2]->received(), QList<QByteArray>(c.sendsToTheSilentStation, "REFRESH"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !channel->walkRunning(); }, 1000));
    }
}

// A walk does not hold the console: while it waits for an answer the tick stays on, other
// events are handled (here a station operation's command goes out), and a second walk is
// refused until this one ends.
TEST_F(ClientChannelTest, TheConsoleWorksOnWhileAWalkWaitsForAnswers)
{
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC));
    channel->startDelivery(clock);
    AnsweringStation silent(u"127.0.0.44"_s, false);
    ASSERT_TRUE(silent.bound());
    channel->delivery()->noteAcknowledging(silent.ip());
    StationSocket other(u"127.0.0.49"_s);
    ASSERT_TRUE(other.bound());
    ChannelStationSender sender(*channel);
    tick.switchOn();
    const QList<StationAddress> stations{{u"PC1"_s, silent.ip()}};
    bool handledDuringTheWalk = false;

    StationWalk *walk = channel->WalkStations(stations, {"REFRESH", u" Refreshing"_s}, WalkScope::All,
                                              QString());
    ASSERT_TRUE(walk);
    EXPECT_FALSE(channel->WalkStations(stations, {"SHUTDOWN", u" Shutdown"_s}, WalkScope::All, QString()));
    QObject::connect(walk, &StationWalk::progress, [&] {
        QTimer::singleShot(0, [&] {
            handledDuringTheWalk = channel->walkRunning() && tick.isOn();
            sender.SendCommand(other.ip(), "LOCK");
            channel->abortWalk();
        });
    });

    EXPECT_EQ(walkResult(walk), StationWalk::Result::Aborted);
    EXPECT_TRUE(handledDuringTheWalk);
    EXPECT_FALSE(channel->walkRunning());
    EXPECT_TRUE(tick.isOn());
    endTraffic({&other});
    EXPECT_EQ(other.receivedUntilEnd(), QList<QByteArray>{"LOCK"});
    EXPECT_EQ(silent.received(), QList<QByteArray>{"REFRESH"});
}

TEST_F(ClientChannelTest, RemotePortChoosesStationProgramOrStationUpdater)
{
    // Both sockets share one address and differ only in port, so the port alone decides which of
    // them gets a datagram.
    StationSocket program(u"127.0.0.41"_s, PortId::ClientCommand);
    StationSocket updater(u"127.0.0.41"_s, PortId::Updater);
    ASSERT_TRUE(program.bound());
    ASSERT_TRUE(updater.bound());

    channel->setRemotePort(PortId::Updater);
    channel->sendDatagram(program.ip(), "UPDATECLIENTPROG");
    // The chosen port stays in force until it is changed, so this mark goes to the updater; the
    // program gets its own from endTraffic.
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

    // Sent from the station's own socket, since the sender's address is what tells the server
    // which station replied.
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

    // SendCommand through this sender skips the wait but still sets the channel's current address,
    // as a direct send does.
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(channel->currentStationAddress(), station.ip());
    // One signal for each switch, in order: off before the command and on after it.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0][0].toBool());
    EXPECT_TRUE(buttons[1][0].toBool());
    EXPECT_TRUE(channel->stationButtonsEnabled());
    endTraffic({&station});
    EXPECT_EQ(station.receivedUntilEnd(), QList<QByteArray>{"START60"});
}

} // namespace
