// The listening component over real TCP sockets on 127.0.0.x: indexes, the connection count,
// data in pieces, sends, closes, starts and stops, and what it holds against a host that
// opens connections without end: indexes come free, connections per address and in all are
// limited, and every connection has a deadline.

#include "server/comms/server/server.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

// Drives a real Server through loopback sockets and reads its behaviour from its signals and
// getters. The fixture starts a server on a port the system picks, connectStation() and hangUp()
// play the station's side, and signal spies record what the server announces. Connections are
// numbered from 2, since index 1 stands for the listener. Waiting on a spy runs the event loop, so
// tests wait for a signal before they read the state it reports. The start tests at the end build
// their own servers, because the fixture's is already running.
const QString SERVER_IP = u"127.0.0.1"_s;
// Differs from the server's address, so a test can tell the peer's address from the local one.
// Linux accepts any 127.x.x.x address on loopback without setup, which lets the tests play several
// hosts.
const QHostAddress STATION(u"127.0.0.5"_s);
// An upper bound, not a pause: a wait returns as soon as its signal comes, so only a failing test
// takes this long.
constexpr int WAIT_MS = 5000;

// GoogleTest builds a new fixture for each test, so each begins with a fresh server and its first
// connection takes index 2.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port; the tests ask ServerPort() for it when they
        // connect.
        ASSERT_TRUE(server.StartServer(0, SERVER_IP));
        ASSERT_EQ(server.State(), Server::RUNNING);
    }

    // A station's connection from its own address; waits until the server has accepted it.
    QTcpSocket *connectStation()
    {
        auto socket = std::make_unique<QTcpSocket>();
        // The spy exists before the connect, so the signal cannot slip by unseen.
        QSignalSpy opened(&server, &Server::SocketOpened);
        EXPECT_TRUE(socket->bind(STATION, 0));
        socket->connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
        // This can succeed before the server has accepted anything, because the kernel completes
        // the handshake for a listening socket. The wait on the spy below is what shows the server
        // has taken the connection.
        EXPECT_TRUE(socket->waitForConnected(WAIT_MS));
        EXPECT_TRUE(opened.wait(WAIT_MS));
        stations.push_back(std::move(socket));
        return stations.back().get();
    }

    // The station hangs up; waits until the server has seen it.
    void hangUp(QTcpSocket *station)
    {
        QSignalSpy closed(&server, &Server::SocketClosed);
        station->disconnectFromHost();
        EXPECT_TRUE(closed.wait(WAIT_MS));
    }

    Server server;
    // Owns the sockets, so the raw pointers from connectStation() stay good while the vector
    // grows. Declared after server, and therefore destroyed before it.
    std::vector<std::unique_ptr<QTcpSocket>> stations;
};

TEST_F(ServerTest, ConnectionsTakeTheLowestFreeIndex)
{
    QSignalSpy opened(&server, &Server::SocketOpened);
    QTcpSocket *first = connectStation();
    connectStation();
    ASSERT_EQ(opened.count(), 2);
    // Argument 0 of SocketOpened is the index and argument 2 the peer's address.
    EXPECT_EQ(opened.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(opened.at(1).at(0).value<qint16>(), 3);
    EXPECT_EQ(opened.at(1).at(2).toString(), STATION.toString());
    // The count is the highest index in use less one: with 2 and 3 open it is 3 - 1 = 2.
    // openConnections() gives the true number.
    EXPECT_EQ(server.ConnectionCount(), 2);

    QSignalSpy closed(&server, &Server::SocketClosed);
    hangUp(first);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(closed.at(0).at(2).toString(), STATION.toString());
    // Index 3 is still in use: the count reads as if index 2 were.
    EXPECT_EQ(server.ConnectionCount(), 2);
    EXPECT_EQ(server.openConnections(), 1);
    EXPECT_EQ(server.GetState(2), qint16(Server::SocketState::Closed));
    EXPECT_EQ(server.GetState(3), qint16(Server::SocketState::Connected));

    // Index 2 is free again, though index 3 stays open.
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
    EXPECT_EQ(server.ConnectionCount(), 2);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 4);
    // Index 4 is now the highest, so 4 - 1 = 3, and here that is also the number really open.
    EXPECT_EQ(server.ConnectionCount(), 3);
}

TEST_F(ServerTest, AnIndexComesFreeOnceEveryHigherOneIsGivenUp)
{
    QTcpSocket *first = connectStation();
    QTcpSocket *second = connectStation();
    // The higher index goes first: giving up 3 leaves 2 as the highest, a count of 1, and giving
    // up 2 leaves 0.
    hangUp(second);
    EXPECT_EQ(server.ConnectionCount(), 1);
    hangUp(first);
    EXPECT_EQ(server.ConnectionCount(), 0);

    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
}

// A host that always holds its newest connection while it opens the next: each one used to
// take an index above the one held, until none was left below 32768 and every station and
// browser was turned away.
TEST_F(ServerTest, IndexesLastThroughFortyThousandConnectionsWhileOneIsAlwaysHeld)
{
    // More than the 32767 a qint16 can hold, so the run cannot finish unless indexes are used
    // again. Over eight addresses it makes 5000 connections from each.
    constexpr int CONNECTIONS = 40000;
    QSet<qint16> indexes;
    std::unique_ptr<QTcpSocket> held;
    for (int i = 0; i < CONNECTIONS; ++i) {
        auto next = std::make_unique<QTcpSocket>();
        QSignalSpy opened(&server, &Server::SocketOpened);
        // Spread over a few addresses so the host's ports last; an abort leaves no TIME_WAIT.
        ASSERT_TRUE(next->bind(QHostAddress(u"127.0.0.%1"_s.arg(10 + i % 8)), 0));
        next->connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
        ASSERT_TRUE(next->waitForConnected(WAIT_MS)) << "connection " << i;
        // The signal may have come before this line, and wait() counts only signals raised while
        // it runs, so the spy is looked at first.
        ASSERT_TRUE(!opened.isEmpty() || opened.wait(WAIT_MS)) << "connection " << i << " not accepted";
        indexes.insert(opened.first().at(0).value<qint16>());
        // The old connection is dropped only after the new one is in, so two overlap in each round
        // but the first. Waiting for SocketClosed makes sure the old index is free before the next
        // round.
        if (held) {
            QSignalSpy closed(&server, &Server::SocketClosed);
            held->abort();
            ASSERT_TRUE(closed.wait(WAIT_MS)) << "connection " << i;
        }
        held = std::move(next);
    }
    // Round 0 takes 2, round 1 takes 3 while 2 is held, round 2 takes 2 again, and so on. The last
    // round, 39999, is odd and holds 3, which is why the next connection gets 2.
    EXPECT_EQ(indexes, (QSet<qint16>{2, 3}));
    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
}

TEST_F(ServerTest, ConnectionsBeyondTheLimitsAreClosedAtOnceWhileEveryOneHasARequestUnderWay)
{
    // Per address: the ninth connection from one host is closed unannounced, while another
    // host still gets in.
    QSignalSpy opened(&server, &Server::SocketOpened);
    for (int i = 0; i < Server::MAX_CONNECTIONS_PER_ADDRESS; ++i)
        connectStation();
    // A connection marked as answering does not give way to a newcomer. Without these marks the
    // ninth would push out a waiting one instead of being refused.
    for (const QList<QVariant> &open : opened)
        server.markAnswering(open.at(0).value<qint16>());
    auto extra = std::make_unique<QTcpSocket>();
    ASSERT_TRUE(extra->bind(STATION, 0));
    extra->connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    // The client may see itself connected for a moment before the server closes it, so the test
    // waits for the final state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
    EXPECT_EQ(opened.count(), Server::MAX_CONNECTIONS_PER_ADDRESS);
    EXPECT_EQ(server.openConnections(), Server::MAX_CONNECTIONS_PER_ADDRESS);

    QTcpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(u"127.0.0.6"_s), 0));
    other.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    ASSERT_TRUE(opened.wait(WAIT_MS));
    EXPECT_EQ(opened.last().at(2).toString(), u"127.0.0.6"_s);
    // Marked as well, or this one could give way to the late host below and the overall limit
    // would refuse nobody.
    server.markAnswering(opened.last().at(0).value<qint16>());

    // In all: with the overall limit reached, a host with no connection yet is turned away too.
    server.setConnectionLimits(Server::MAX_CONNECTIONS_PER_ADDRESS, server.openConnections());
    QTcpSocket late;
    ASSERT_TRUE(late.bind(QHostAddress(u"127.0.0.7"_s), 0));
    late.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return late.state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
    // Eight from the first host and one from the second were announced; the two that were refused
    // raised no SocketOpened.
    EXPECT_EQ(opened.count(), Server::MAX_CONNECTIONS_PER_ADDRESS + 1);
}

TEST_F(ServerTest, AConnectionStillWaitingForItsRequestGivesWayToANewOne)
{
    // Per address: the host's oldest waiting connection goes, the one with a request stays.
    QSignalSpy opened(&server, &Server::SocketOpened);
    for (int i = 0; i < Server::MAX_CONNECTIONS_PER_ADDRESS; ++i)
        connectStation();
    // The eight connections hold indexes 2 to 9. With 2 marked, the oldest still waiting is 3, the
    // second one opened, and that is the one expected to go.
    server.markAnswering(opened.first().at(0).value<qint16>());
    QSignalSpy closed(&server, &Server::SocketClosed);
    QTcpSocket *fresh = connectStation();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).value<qint16>(), opened.at(1).at(0).value<qint16>());
    EXPECT_EQ(fresh->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.openConnections(), Server::MAX_CONNECTIONS_PER_ADDRESS);

    // In all: the host holding the most gives way, not the one with a single connection.
    QSignalSpy lone(&server, &Server::SocketOpened);
    QTcpSocket single;
    ASSERT_TRUE(single.bind(QHostAddress(u"127.0.0.6"_s), 0));
    single.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    ASSERT_TRUE(lone.wait(WAIT_MS));
    const qint16 singleIndex = lone.first().at(0).value<qint16>();
    server.setConnectionLimits(Server::MAX_CONNECTIONS_PER_ADDRESS, server.openConnections());
    // Drops the record of the connection displaced above, so the count of 1 below speaks for this
    // arrival alone.
    closed.clear();
    QTcpSocket late;
    ASSERT_TRUE(late.bind(QHostAddress(u"127.0.0.7"_s), 0));
    late.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    ASSERT_TRUE(lone.wait(WAIT_MS));
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(2).toString(), STATION.toString());
    EXPECT_EQ(server.GetState(singleIndex), qint16(Server::SocketState::Connected));
}

TEST_F(ServerTest, StrangersHaveSlotsOfTheirOwn)
{
    const QHostAddress stranger(u"127.0.0.9"_s);
    // The lambda copies the address, so it does not depend on the local variable when the server
    // calls it for a later connection.
    server.setStrangers([stranger](const QHostAddress &peer) { return peer == stranger; });
    // The served are full, with requests under way: a stranger still gets his one slot ...
    server.setConnectionLimits(Server::MAX_CONNECTIONS_PER_ADDRESS, 1);
    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    // Marked so that the served connection cannot be the one to give way; the stranger has to get
    // in by a slot outside the served limit of 1.
    server.markAnswering(opened.first().at(0).value<qint16>());
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 2; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(strangers.back()->bind(stranger, 0));
        strangers.back()->connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
        ASSERT_TRUE(opened.wait(WAIT_MS));
    }
    // ... only one: his second took the first's place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strangers.front()->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
    // One served and one stranger: the second stranger took the first's slot, not that of the
    // served connection.
    EXPECT_EQ(server.openConnections(), 2);
}

TEST_F(ServerTest, AConnectionThatSendsNothingIsClosedAtTheSilenceLimit)
{
    server.setSilenceLimit(200);
    QTcpSocket *silent = connectStation();
    QTcpSocket *speaking = connectStation();
    // Three bytes are no whole request, yet they are enough to count as having spoken. They leave
    // once the wait below runs the event loop, well inside the 200 ms.
    speaking->write("LOG");
    QSignalSpy closed(&server, &Server::SocketClosed);
    ASSERT_TRUE(closed.wait(WAIT_MS));
    EXPECT_EQ(closed.at(0).at(0).value<qint16>(), 2);
    // The event loop may already have delivered the hang-up, and waitForDisconnected() returns
    // false on a socket that is no longer connected, so the state is tried first.
    EXPECT_TRUE(silent->state() == QAbstractSocket::UnconnectedState || silent->waitForDisconnected(WAIT_MS));
    // Twice the silence limit passes without another close, so the limit does not catch the
    // connection that spoke.
    EXPECT_FALSE(closed.wait(400));
    EXPECT_EQ(speaking->state(), QAbstractSocket::ConnectedState);
}

// Out of descriptors, accept fails; the listener must take the waiting connection once some
// are free again, not stay deaf.
TEST_F(ServerTest, AListenerOutOfDescriptorsAcceptsAgainOnceSomeAreFree)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    QSignalSpy opened(&server, &Server::SocketOpened);
    QTcpSocket station;
    // The station's socket is opened before the limit drops, as it needs a descriptor too.
    ASSERT_TRUE(station.bind(STATION, 0));
    station.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    ASSERT_TRUE(station.waitForConnected(WAIT_MS)); // in the listener's backlog
    // No descriptor left above the lowest free one.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit exhausted = saved;
    // The limit is one above the highest number a new descriptor may have, and dup() returned the
    // lowest free number. If 0 to 11 are taken it returns 12, and a limit of 12 leaves no number
    // to give out. Descriptors already open keep working.
    exhausted.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    // Runs the event loop so the server tries to accept while it has no descriptor to do it with.
    QTest::qWait(300);
    const int acceptedWhileOut = int(opened.count());
    // The limit holds for the whole process, so it is put back before the result is checked; a
    // failed check then cannot leave later tests without descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(acceptedWhileOut, 0);
    // The station does nothing more here: the connection waiting since before the shortage must be
    // taken by the server itself.
    EXPECT_TRUE(opened.wait(WAIT_MS));
    // And so is any later one.
    QTcpSocket later;
    ASSERT_TRUE(later.bind(STATION, 0));
    later.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.count() == 2; }, WAIT_MS));
}

TEST_F(ServerTest, AConnectionThatSendsNothingIsClosedAtItsDeadline)
{
    // A silent connection has no activity after its accept, so it must be closed under either
    // start. The same server serves both rounds, and index 2 is free again for the second.
    for (const Server::DeadlineStart start : {Server::DeadlineStart::Accept, Server::DeadlineStart::LastActivity}) {
        SCOPED_TRACE(int(start));
        server.setDeadline(200, start);
        QTcpSocket *silent = connectStation();
        // The spy is made after connectStation() returns, so the 200 ms must outlast the
        // connecting or the close would go unseen.
        QSignalSpy closed(&server, &Server::SocketClosed);
        ASSERT_TRUE(closed.wait(WAIT_MS));
        EXPECT_EQ(closed.at(0).at(0).value<qint16>(), 2);
        EXPECT_TRUE(silent->state() == QAbstractSocket::UnconnectedState || silent->waitForDisconnected(WAIT_MS));
        EXPECT_EQ(server.openConnections(), 0);
    }
}

TEST_F(ServerTest, DataInTwoPiecesRaisesTwoArrivals)
{
    QTcpSocket *station = connectStation();
    QSignalSpy arrived(&server, &Server::DataArrival);

    station->write("LOGINbob,COMPUTERIP");
    ASSERT_TRUE(station->waitForBytesWritten(WAIT_MS));
    // Waiting for the first arrival before the second write keeps TCP from joining the two pieces
    // into one.
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    station->write("127.0.0.5,PASSWORDpw");
    ASSERT_TRUE(station->waitForBytesWritten(WAIT_MS));
    ASSERT_TRUE(arrived.wait(WAIT_MS));

    ASSERT_EQ(arrived.count(), 2);
    EXPECT_EQ(arrived.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(arrived.at(0).at(1).toByteArray(), QByteArray("LOGINbob,COMPUTERIP"));
    // Argument 2 is the length in bytes: LOGINbob is 8, the comma 1 and COMPUTERIP 10, so 19. The
    // server hands over the pieces as they come and does not put requests together.
    EXPECT_EQ(arrived.at(0).at(2).toInt(), 19);
    EXPECT_EQ(arrived.at(0).at(3).toString(), STATION.toString());
    EXPECT_EQ(arrived.at(1).at(1).toByteArray(), QByteArray("127.0.0.5,PASSWORDpw"));
}

TEST_F(ServerTest, SendDataReachesTheStationAndCompletes)
{
    QTcpSocket *station = connectStation();
    QSignalSpy complete(&server, &Server::SendComplete);

    server.SendData(2, "LOCKTHIS");

    // SendComplete may be raised inside SendData() or later from the event loop; either will do.
    ASSERT_TRUE(!complete.isEmpty() || complete.wait(WAIT_MS));
    EXPECT_EQ(complete.at(0).at(0).value<qint16>(), 2);
    ASSERT_TRUE(station->waitForReadyRead(WAIT_MS));
    EXPECT_EQ(station->readAll(), QByteArray("LOCKTHIS"));
    // Sending on an index that does not exist is ignored.
    server.SendData(9, "LOCKTHIS");
}

TEST_F(ServerTest, CloseSocketFreesTheIndexAndRaisesNothing)
{
    QTcpSocket *station = connectStation();
    QSignalSpy closed(&server, &Server::SocketClosed);

    server.CloseSocket(7); // no such index
    server.CloseSocket(2);

    EXPECT_TRUE(station->waitForDisconnected(WAIT_MS));
    // Gives a signal still under way the chance to arrive before the count of 0 is checked.
    // SocketClosed tells of closes from elsewhere, not of the caller's own CloseSocket().
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(server.GetState(2), qint16(Server::SocketState::Closed));
    EXPECT_EQ(server.GetRemoteIP(2), QString());
    EXPECT_EQ(server.ConnectionCount(), 0);
    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
}

TEST_F(ServerTest, GettersDescribeAConnection)
{
    QTcpSocket *station = connectStation();
    EXPECT_EQ(server.GetRemoteIP(2), STATION.toString());
    // The host is expected to be the address text as well, not a name.
    EXPECT_EQ(server.GetRemoteHost(2), STATION.toString());
    EXPECT_EQ(server.GetLocalPort(2), server.ServerPort());
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Listening));
    EXPECT_EQ(server.ServerIP(), SERVER_IP);
    // Below the listener's index, above the highest in use, and negative: the getters must answer
    // with an empty text or 0 for each.
    for (qint16 missing : {qint16(0), qint16(5), qint16(-1)}) {
        EXPECT_EQ(server.GetRemoteIP(missing), QString());
        EXPECT_EQ(server.GetLocalPort(missing), 0);
        EXPECT_EQ(server.GetBytesReceived(missing), 0);
        EXPECT_EQ(server.GetState(missing), 0);
    }
    Q_UNUSED(station);
}

TEST_F(ServerTest, StopServerClosesEverythingAndStartingAgainListensAnew)
{
    QTcpSocket *station = connectStation();
    QSignalSpy stopped(&server, &Server::ServerStopped);

    server.StopServer();

    // Checked without a wait, so ServerStopped has to be raised before StopServer() returns.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(server.State(), Server::CLOSED);
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Closed));
    EXPECT_TRUE(station->state() == QAbstractSocket::UnconnectedState
                || station->waitForDisconnected(WAIT_MS));

    QSignalSpy started(&server, &Server::ServerStarted);
    // The system may pick another port this time; connectStation() asks for it at each connect and
    // so follows the change.
    ASSERT_TRUE(server.StartServer(0, SERVER_IP));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(server.State(), Server::RUNNING);
    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
}

TEST_F(ServerTest, StartingAgainWhileRunningKeepsTheConnections)
{
    QTcpSocket *station = connectStation();
    ASSERT_TRUE(server.StartServer(0, SERVER_IP));
    QSignalSpy arrived(&server, &Server::DataArrival);
    station->write("LOGME");
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    // The old socket still delivers its data under index 2, so the second start neither closed nor
    // renumbered it.
    EXPECT_EQ(arrived.at(0).at(0).value<qint16>(), 2);
}

// One start that must fail. portTaken uses the port another listener holds; otherwise port 0 is
// passed, so the address alone causes the failure.
struct FailedStart {
    const char *name;
    QString address;
    bool portTaken;
};

TEST(ServerStartTest, AStartThatFailsRaisesStartFailedAndLeavesTheState)
{
    // Kept listening for the whole test, so its port stays taken while the cases run.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(SERVER_IP), 0));
    const QList<FailedStart> cases{
        {"port taken", SERVER_IP, true},
        {"a name, never looked up", u"localhost"_s, false},
        {"not an address", u"300.1.2.3"_s, false},
    };
    for (const FailedStart &c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        QSignalSpy failed(&server, &Server::StartFailed);
        QSignalSpy started(&server, &Server::ServerStarted);
        EXPECT_FALSE(server.StartServer(c.portTaken ? other.serverPort() : 0, c.address));
        // StartFailed has to come once and before StartServer() returns, as nothing is waited for
        // here.
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(server.State(), Server::CLOSED);
        EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Closed));
    }
}

TEST(ServerStartTest, AFailedRestartLeavesTheStateRunning)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(SERVER_IP), 0));
    Server server;
    ASSERT_TRUE(server.StartServer(0, SERVER_IP));
    EXPECT_FALSE(server.StartServer(other.serverPort(), SERVER_IP));
    // State() keeps its value from the first start while index 1 reads Closed, so code that needs
    // to know whether the server still listens must ask GetState(1).
    EXPECT_EQ(server.State(), Server::RUNNING);
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Closed));
}

} // namespace
