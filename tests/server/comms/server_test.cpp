// The listening component over real TCP sockets on 127.0.0.x: indexes, the connection count,
// data in pieces, sends, closes, starts and stops.

#include "server/comms/server/server.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString SERVER_IP = u"127.0.0.1"_s;
const QHostAddress STATION(u"127.0.0.5"_s);
constexpr int WAIT_MS = 5000;

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.StartServer(0, SERVER_IP));
        ASSERT_EQ(server.State(), Server::RUNNING);
    }

    // A station's connection from its own address; waits until the server has accepted it.
    QTcpSocket *connectStation()
    {
        auto socket = std::make_unique<QTcpSocket>();
        QSignalSpy opened(&server, &Server::SocketOpened);
        EXPECT_TRUE(socket->bind(STATION, 0));
        socket->connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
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
    std::vector<std::unique_ptr<QTcpSocket>> stations;
};

TEST_F(ServerTest, ConnectionsTakeTheIndexAfterTheHighestInUse)
{
    QSignalSpy opened(&server, &Server::SocketOpened);
    QTcpSocket *first = connectStation();
    connectStation();
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(opened.at(1).at(0).value<qint16>(), 3);
    EXPECT_EQ(opened.at(1).at(2).toString(), STATION.toString());
    EXPECT_EQ(server.ConnectionCount(), 2);

    QSignalSpy closed(&server, &Server::SocketClosed);
    hangUp(first);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(closed.at(0).at(2).toString(), STATION.toString());
    // Index 3 is still in use: the count reads as if index 2 were.
    EXPECT_EQ(server.ConnectionCount(), 2);
    EXPECT_EQ(server.GetState(2), qint16(Server::SocketState::Closed));
    EXPECT_EQ(server.GetState(3), qint16(Server::SocketState::Connected));

    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 4);
    EXPECT_EQ(server.ConnectionCount(), 3);
}

TEST_F(ServerTest, AnIndexComesFreeOnceEveryHigherOneIsGivenUp)
{
    QTcpSocket *first = connectStation();
    QTcpSocket *second = connectStation();
    hangUp(second);
    EXPECT_EQ(server.ConnectionCount(), 1);
    hangUp(first);
    EXPECT_EQ(server.ConnectionCount(), 0);

    QSignalSpy opened(&server, &Server::SocketOpened);
    connectStation();
    EXPECT_EQ(opened.last().at(0).value<qint16>(), 2);
}

TEST_F(ServerTest, DataInTwoPiecesRaisesTwoArrivals)
{
    QTcpSocket *station = connectStation();
    QSignalSpy arrived(&server, &Server::DataArrival);

    station->write("LOGINbob,COMPUTERIP");
    ASSERT_TRUE(station->waitForBytesWritten(WAIT_MS));
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    station->write("127.0.0.5,PASSWORDpw");
    ASSERT_TRUE(station->waitForBytesWritten(WAIT_MS));
    ASSERT_TRUE(arrived.wait(WAIT_MS));

    ASSERT_EQ(arrived.count(), 2);
    EXPECT_EQ(arrived.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(arrived.at(0).at(1).toByteArray(), QByteArray("LOGINbob,COMPUTERIP"));
    EXPECT_EQ(arrived.at(0).at(2).toInt(), 19);
    EXPECT_EQ(arrived.at(0).at(3).toString(), STATION.toString());
    EXPECT_EQ(arrived.at(1).at(1).toByteArray(), QByteArray("127.0.0.5,PASSWORDpw"));
}

TEST_F(ServerTest, SendDataReachesTheStationAndCompletes)
{
    QTcpSocket *station = connectStation();
    QSignalSpy complete(&server, &Server::SendComplete);

    server.SendData(2, "LOCKTHIS");

    ASSERT_TRUE(!complete.isEmpty() || complete.wait(WAIT_MS));
    EXPECT_EQ(complete.at(0).at(0).value<qint16>(), 2);
    ASSERT_TRUE(station->waitForReadyRead(WAIT_MS));
    EXPECT_EQ(station->readAll(), QByteArray("LOCKTHIS"));
    // Sending on an index that does not exist is ignored.
    server.SendData(9, "LOCKTHIS");
}

TEST_F(ServerTest, CloseSocketKeepsTheIndexAndRaisesNothing)
{
    QTcpSocket *station = connectStation();
    QSignalSpy closed(&server, &Server::SocketClosed);

    server.CloseSocket(7); // no such index
    server.CloseSocket(2);

    EXPECT_TRUE(station->waitForDisconnected(WAIT_MS));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(server.GetState(2), qint16(Server::SocketState::Closed));
    EXPECT_EQ(server.GetRemoteIP(2), QString());
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(ServerTest, GettersDescribeAConnection)
{
    QTcpSocket *station = connectStation();
    EXPECT_EQ(server.GetRemoteIP(2), STATION.toString());
    EXPECT_EQ(server.GetRemoteHost(2), STATION.toString());
    EXPECT_EQ(server.GetLocalPort(2), server.ServerPort());
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Listening));
    EXPECT_EQ(server.ServerIP(), SERVER_IP);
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

    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(server.State(), Server::CLOSED);
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Closed));
    EXPECT_TRUE(station->state() == QAbstractSocket::UnconnectedState
                || station->waitForDisconnected(WAIT_MS));

    QSignalSpy started(&server, &Server::ServerStarted);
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
    EXPECT_EQ(arrived.at(0).at(0).value<qint16>(), 2);
}

struct FailedStart {
    const char *name;
    QString address;
    bool portTaken;
};

TEST(ServerStartTest, AStartThatFailsRaisesStartFailedAndLeavesTheState)
{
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
    EXPECT_EQ(server.State(), Server::RUNNING);
    EXPECT_EQ(server.GetState(1), qint16(Server::SocketState::Closed));
}

} // namespace
