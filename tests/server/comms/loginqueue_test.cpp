// Logins whose passwords take a real hash's time, spoken to the request listener over real
// connections on 127.0.x.y: stations that hang up cost no hash, and a flood of wrong logins
// for one member name from many addresses does not hold up that member's own login and logout.

#include "common/passwordhash.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/people/administratorsview.h"
#include "server/people/memberrecord.h"
#include "server/stations/stationstatus.h"
#include "support/realhashcost.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString SERVER_IP = u"127.0.0.1"_s;
const QHostAddress SERVER(SERVER_IP);
const QHostAddress OWN_STATION(u"127.0.0.5"_s);
const QString MEMBER = u"bob"_s;
const QString PASSWORD = u"secret"_s;
// Whom the stations that hang up log in: one of them may still be answered before it does.
const QString OTHER_MEMBER = u"amy"_s;
const QByteArray LOGIN = "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret";
const QByteArray ACCEPTED = "PASSWORDsecret,START45";
const QByteArray LOGOUT = "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD";
const QByteArray LOGGED_OUT = "LOGOUTKO,WAAYLANG";
constexpr int WAIT_MS = 30000;

QHostAddress otherAddress(int block, int i)
{
    return QHostAddress(u"127.0.%1.%2"_s.arg(block).arg(i + 1));
}

QByteArray loginFrom(const QHostAddress &address, const QString &password, const QString &member = MEMBER)
{
    return "LOGIN" + member.toLatin1() + ",COMPUTERIP" + address.toString().toLatin1() + ",PASSWORD"
           + password.toLatin1();
}

class LoginQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(administrators.openEveryone());
        ASSERT_TRUE(listener.StartServer(0, SERVER_IP));
        f.addStation(u"PC05"_s, OWN_STATION.toString(), {{PcColumn::STATUS, StationStatus::STOP}});
        const RealHashCost realCost;
        const std::optional<QVariant> stored = MemberTable::storedPassword(PASSWORD);
        ASSERT_TRUE(stored.has_value());
        QString error;
        ASSERT_TRUE(MemberTable::insert(f.cafe.db(), {MEMBER, *stored, 45, 60}, &error)) << error.toStdString();
        ASSERT_TRUE(MemberTable::insert(f.cafe.db(), {OTHER_MEMBER, *stored, 45, 60}, &error)) << error.toStdString();
        storedHash = stored->toString();
    }

    void addStations(int block, int count)
    {
        for (int i = 0; i < count; ++i)
            f.addStation(u"X%1-%2"_s.arg(block).arg(i), otherAddress(block, i).toString(),
                         {{PcColumn::STATUS, StationStatus::STOP}});
    }

    // The request goes once the connection is up; nothing here blocks the event loop, which
    // the listener shares.
    std::unique_ptr<QTcpSocket> send(const QByteArray &request, const QHostAddress &from)
    {
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(socket->bind(from, 0));
        QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(),
                         [s = socket.get(), request] { s->write(request); });
        socket->connectToHost(SERVER, quint16(listener.ServerPort()));
        return socket;
    }

    static std::optional<QByteArray> replyOn(QTcpSocket &socket)
    {
        if (!QTest::qWaitFor([&] { return socket.bytesAvailable() > 0; }, WAIT_MS))
            return std::nullopt;
        return socket.readAll();
    }

    // The longest of three checks of the member's password, in this process as it runs now.
    qint64 hashTimeMs() const
    {
        qint64 longest = 0;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(verifyPassword(storedHash, PASSWORD));
            longest = std::max(longest, timer.elapsed());
        }
        return longest;
    }

    PasswordCheckQueue &checks() { return queue.passwordChecks(); }

    StationFixture f;
    AdministratorsView administrators{f.cafe.db()};
    RequestHandler handler{f.context, f.operations, administrators.rows()};
    Server listener;
    RequestHandlerQueue queue{listener, handler};
    QString storedHash;
};

// 64 stations send a login and hang up before its answer: only the checks the workers had
// already begun are hashed, and a fresh login is answered within two hash times.
TEST_F(LoginQueueTest, AFreshLoginIsAnsweredWithinTwoHashTimesWhileAbandonedOnesAreDropped)
{
    constexpr int ABANDONED = 64;
    addStations(1, ABANDONED);
    // Two workers, as on a small server: the hang-ups come while most checks still wait.
    checks().setMostRunning(2);
    const qint64 hashMs = hashTimeMs();
    QSignalSpy arrived(&listener, &Server::DataArrival);
    QSignalSpy dropped(&queue, &RequestHandlerQueue::requestDropped);
    QSignalSpy over(&queue, &RequestHandlerQueue::requestOver);
    std::vector<std::unique_ptr<QTcpSocket>> gone;
    for (int i = 0; i < ABANDONED; ++i)
        gone.push_back(send(loginFrom(otherAddress(1, i), PASSWORD, OTHER_MEMBER), otherAddress(1, i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= ABANDONED; }, WAIT_MS));
    for (auto &socket : gone)
        socket->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks().waiting() == 0; }, WAIT_MS));
    const qint64 begunBeforeTheHangUps = checks().hashed() + checks().running();

    QElapsedTimer answered;
    answered.start();
    std::unique_ptr<QTcpSocket> fresh = send(LOGIN, OWN_STATION);
    EXPECT_EQ(replyOn(*fresh), ACCEPTED);
    const qint64 freshMs = answered.elapsed();

    ASSERT_TRUE(QTest::qWaitFor([&] { return over.size() == ABANDONED + 1; }, WAIT_MS));
    std::cout << "fresh login answered after " << freshMs << " ms; one hash " << hashMs << " ms; "
              << checks().hashed() << " checks hashed, " << begunBeforeTheHangUps << " begun before the hang-ups\n";
#ifndef __SANITIZE_ADDRESS__
    // Scheduling, the loopback connection and the commit are given a little beyond the two
    // hashes; a sanitizer build slows the event loop's side, not the hash, and is left out.
    EXPECT_LE(freshMs, 2 * hashMs + 250);
#endif
    EXPECT_LE(checks().hashed(), begunBeforeTheHangUps + 1);
    EXPECT_GE(dropped.size(), ABANDONED - begunBeforeTheHangUps);
}

// A station that keeps guessing the member's password: each wrong answer is followed by the
// next guess, on a connection of its own.
class GuessingStation
{
public:
    GuessingStation(const QHostAddress &address, quint16 port)
        : m_address(address)
        , m_port(port)
    {
        guess();
    }

    int answers() const { return m_answers; }

private:
    void guess()
    {
        auto *socket = new QTcpSocket(&m_context);
        socket->bind(m_address, 0);
        QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
            socket->write(loginFrom(m_address, u"guess"_s));
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            ++m_answers;
            socket->disconnect();
            socket->deleteLater();
            QTimer::singleShot(0, &m_context, [this] { guess(); });
        });
        socket->connectToHost(SERVER, m_port);
    }

    QObject m_context;
    QHostAddress m_address;
    quint16 m_port;
    int m_answers = 0;
};

// 32 addresses keep sending wrong passwords for the member's name; once each has guessed
// wrong, the member's own station logs in and out: neither waits behind the guesses, which
// take one check at a time.
TEST_F(LoginQueueTest, AFloodOfWrongLoginsForOneNameNeverDelaysThatMembersOwnStation)
{
    constexpr int GUESSERS = 32;
    addStations(2, GUESSERS);
    std::vector<std::unique_ptr<GuessingStation>> guessers;
    for (int i = 0; i < GUESSERS; ++i)
        guessers.push_back(std::make_unique<GuessingStation>(otherAddress(2, i), quint16(listener.ServerPort())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks().hashed() >= GUESSERS && checks().running() <= 1; }, WAIT_MS));

    const qint64 beforeLogin = checks().hashed();
    std::unique_ptr<QTcpSocket> login = send(LOGIN, OWN_STATION);
    EXPECT_EQ(replyOn(*login), ACCEPTED);
    const qint64 hashedForLogin = checks().hashed() - beforeLogin;
    std::unique_ptr<QTcpSocket> logout = send(LOGOUT, OWN_STATION);
    EXPECT_EQ(replyOn(*logout), LOGGED_OUT);
    const qint64 hashedForLogout = checks().hashed() - beforeLogin - hashedForLogin;

    std::cout << "checks hashed while the login waited: " << hashedForLogin << ", the logout: "
              << hashedForLogout << "\n";
    // The guess under way, the login's own check, and at most one guess beside it.
    EXPECT_LE(hashedForLogin, 3);
    EXPECT_LE(hashedForLogout, 1);
    EXPECT_EQ(f.logMessages().filter(u"Member login -> bob Timeleft -> 45"_s).size(), 1);
    EXPECT_EQ(f.logMessages().filter(u"Member logout -> bob Used Minutes -> 0"_s).size(), 1);
}

} // namespace
