// Hostile connection floods against `kuv --headless`, run with no more than 1024 descriptors
// (prlimit, the tightest limit a café's machine may give it): whatever the flood, the
// listeners keep accepting once it ends, and while it lasts a station's own requests, every
// other station's and the administrator's pages are still answered.

#include "common/passwordhash.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "support/connectionflood.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <iostream>
#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QString PRLIMIT = u"/usr/bin/prlimit"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.50"_s);
constexpr int DESCRIPTORS = 1024;
constexpr int FLOOD_ADDRESSES = 160;
constexpr int FLOOD_PER_ADDRESS = 8;
// How long a single request of a station is waited for (the station program waits 10 s).
constexpr int ANSWER_WAIT_MS = 3000;
constexpr int TRIES = 10;
const QString PASSWORD = u"pw"_s;

QList<QHostAddress> floodAddresses(int thirdByte)
{
    QList<QHostAddress> addresses;
    for (int i = 1; i <= FLOOD_ADDRESSES; ++i)
        addresses.append(QHostAddress(u"127.0.%1.%2"_s.arg(thirdByte).arg(i)));
    return addresses;
}

QByteArray loginCheck(const QHostAddress &station)
{
    return "LOGMEtobi,COMPUTERIP" + station.toString().toLatin1() + ",PASSWORD";
}

class ListenerFloodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(PRLIMIT))
            GTEST_SKIP() << "prlimit (util-linux) is missing";
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('tobi', ?, 600, 600)"_s,
             {hashPassword(PASSWORD)});
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('PC50', ?, 0, 0, 0, '', 'STOP')"_s,
             {STATION.toString()});
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION}));
        m_kuv = std::make_unique<ProgramProcess>(
            KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s}, QProcessEnvironment(),
            QStringList{PRLIMIT, u"--nofile=%1:%1"_s.arg(DESCRIPTORS)});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    static std::unique_ptr<ConnectionFlood> flood(PortId target, int thirdByte, const QByteArray &payload)
    {
        return std::make_unique<ConnectionFlood>(ConnectionFlood::Target{
            SERVER, quint16(port(target)), floodAddresses(thirdByte), FLOOD_PER_ADDRESS, payload});
    }

    // One request from `from` on its own connection; its whole answer, or empty when none
    // came within the wait (a reply to a request is over with its first piece, as the station
    // reads it; a page with the server's close). Events go on meanwhile: the server's log is
    // read as it comes.
    static QByteArray request(const QHostAddress &from, const QByteArray &message,
                              PortId target = PortId::Request)
    {
        // The web listener speaks HTTPS, as the administrator's browser does.
        const std::unique_ptr<QTcpSocket> socket = socketFor(target == PortId::Web);
        if (!socket->bind(from, 0))
            return {};
        QByteArray answer;
        bool over = false;
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [&] {
            answer += socket->readAll();
            over = over || target == PortId::Request;
        });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, socket.get(), [&] { over = true; });
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(), [&] { over = true; });
        beginConnection(*socket, SERVER, port(target));
        socket->write(message);
        ProgramProcess::waitUntil([&] { return over; }, ANSWER_WAIT_MS);
        return answer + socket->readAll();
    }

    static QByteArray page(const QHostAddress &from)
    {
        return request(from, "GET / HTTP/1.1\r\nHost: " + SERVER.toString().toLatin1() + "\r\n\r\n", PortId::Web);
    }

    static int checksAnswered(const QHostAddress &station)
    {
        int answered = 0;
        for (int i = 0; i < TRIES; ++i)
            answered += request(station, loginCheck(station)).startsWith("LOGMECHK") ? 1 : 0;
        return answered;
    }

    std::string log() { return m_kuv->standardError().toStdString(); }

    // Lets the flood reach its full pressure.
    static void letItBuild()
    {
        ProgramProcess::waitUntil([] { return false; }, 3000);
    }

    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
};

TEST_F(ListenerFloodTest, AfterADescriptorFloodAStationLogsInWithinASecond)
{
    // More connections than the server has descriptors, held on the file listener; a
    // station's request meanwhile is the request listener's first accept with none left.
    auto files = flood(PortId::File, 44, QByteArray());
    letItBuild();
    const QByteArray during = request(STATION, loginCheck(STATION));
    std::cout << "[ FIGURES  ] flood connections opened " << files->connected() << ", closed by the server "
              << files->closedByServer() << "; a station's request during the flood "
              << (during.isEmpty() ? "unanswered" : "answered") << std::endl;
    files->stop();

    QElapsedTimer clock;
    clock.start();
    const QByteArray answer = request(STATION, "LOGINtobi,COMPUTERIP" + STATION.toString().toLatin1()
                                                   + ",PASSWORD" + PASSWORD.toLatin1());
    const qint64 took = clock.elapsed();
    std::cout << "[ FIGURES  ] login after the flood answered in " << took << " ms" << std::endl;
    EXPECT_EQ(answer, "PASSWORD" + PASSWORD.toLatin1() + ",START600") << log();
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(page(SERVER).startsWith("HTTP/1.1 200"));
}

TEST_F(ListenerFloodTest, IdleConnectionsFromAStationsOwnAddressLeaveItsRequestsASlot)
{
    ConnectionFlood own({SERVER, quint16(port(PortId::Request)), {STATION}, FLOOD_PER_ADDRESS, QByteArray()});
    letItBuild();
    const int answered = checksAnswered(STATION);
    std::cout << "[ FIGURES  ] own station answered " << answered << " of " << TRIES << std::endl;
    EXPECT_EQ(answered, TRIES) << log();
}

TEST_F(ListenerFloodTest, HalfSentRequestsFromManyAddressesLeaveEveryOtherStationASlot)
{
    auto requests = flood(PortId::Request, 42, "LOGINtobi,COMPUTERIP127.0.4");
    letItBuild();
    const int answered = checksAnswered(STATION);
    std::cout << "[ FIGURES  ] another station answered " << answered << " of " << TRIES
              << "; flood connections opened " << requests->connected() << ", closed by the server "
              << requests->closedByServer() << std::endl;
    EXPECT_EQ(answered, TRIES) << log();
}

TEST_F(ListenerFloodTest, UnfinishedHeadersFromAddressesNotAllowedLeaveTheAdministratorHisPages)
{
    auto pages = flood(PortId::Web, 43, "GET / HTTP/1.1\r\nHo");
    letItBuild();
    int answered = 0;
    for (int i = 0; i < TRIES; ++i)
        answered += page(SERVER).startsWith("HTTP/1.1 200") ? 1 : 0;
    std::cout << "[ FIGURES  ] administrator's pages answered " << answered << " of " << TRIES << std::endl;
    EXPECT_EQ(answered, TRIES) << log();
}

} // namespace
