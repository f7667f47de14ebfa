// A café whose server and station share a key: `kuv --headless` on 127.0.0.1 and `client
// --dry-run --key-file` on 127.0.0.7 (with `kuvupdater --key-file` beside it for the
// updates). What the server sends and answers is signed and taken, and so is the station's
// answer to a command; what anyone else sends the station or the server -- unsigned, forged
// from the server's address, signed with another key, sent again or too old -- is refused and
// logged, and a file whose check is missing or wrong is not installed.

#include "common/cafekey.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "common/ports.h"
#include "common/protocolrequest.h"
#include "common/signedmessage.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "support/forgeddatagram.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/stationreports.h"
#include "support/tempcafe.h"
#include "support/webconsolepost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

namespace {

const QString KUV = u"server/kuv"_s;
const QString CLIENT = u"client/client"_s;
const QString UPDATER = u"updater/kuvupdater"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.7"_s);
const QHostAddress STRANGER(u"127.0.0.8"_s);
// A station the café has not given its key yet.
const QHostAddress OLD_STATION(u"127.0.0.9"_s);
constexpr int WAIT_MS = 20000;

class SignedCafeTest : public ::testing::Test
{
public: // the attacks below act through the fixture
    void SetUp() override
    {
        ASSERT_TRUE(m_stationHome.isValid());
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
             "VALUES ('PC07', ?, 30, 0, 0, '', 'STOP')"_s,
             {STATION.toString()});
        exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('bob', ?, 45, 60)"_s,
             {hashPassword(u"secret"_s)});
        ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"TIMERINTERVAL"_s, u"1000"_s));
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        ctlReg cafeRegistry(ctlReg::defaultFilePath(cafe.folder()));
        m_key.saveTo(cafeRegistry, CafeKey::SERVER_KEY_PATH);
        QFile keyFile(m_stationHome.filePath(u"station.key"_s));
        ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(m_key.toText() + '\n');
        keyFile.close();
        keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_keyFile = keyFile.fileName();

        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION, STRANGER}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, m_stationHome.filePath(u"registry.reg"_s));
        m_station = std::make_unique<ProgramProcess>(
            CLIENT,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_stationHome.path(),
                        u"--server"_s, SERVER.toString(), u"--key-file"_s, keyFile.fileName()},
            env);
        ASSERT_TRUE(m_station->waitForStderr(u"commands and replies are taken only signed with the café key"_s))
            << m_station->standardError().toStdString();
        ASSERT_TRUE(m_fromServer.bind(SERVER, 0));
        ASSERT_TRUE(m_fromStranger.bind(STRANGER, 0));
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    QByteArray signedCommand(const QByteArray &text, MessageSigner &signer)
    {
        return signer.sign(text, Direction::Command, STATION);
    }

    void send(QUdpSocket &from, const QByteArray &datagram)
    {
        ASSERT_EQ(from.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    bool stationSays(const QString &text, qsizetype times = 1)
    {
        return ProgramProcess::waitUntil([&] { return m_station->standardError().count(text) >= times; }, WAIT_MS);
    }

    // Sends `command` signed as the server until the station carries it out. The test signs
    // as kuv's address with a signer of its own: a stamp of kuv's (a resend, a reply) may
    // already lie ahead of it, so a refused one is signed again with a later stamp.
    bool sendAsServerUntilCarriedOut(const QByteArray &command)
    {
        const QString carried = u"carrying out "_s + QString::fromLatin1(command) + u" from 127.0.0.1"_s;
        const qsizetype before = m_station->standardError().count(carried);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < WAIT_MS) {
            MessageSigner server(m_key, m_clock);
            send(m_fromServer, signedCommand(command, server));
            if (ProgramProcess::waitUntil([&] { return m_station->standardError().count(carried) > before; }, 500))
                return true;
        }
        return false;
    }

    bool serverSays(const QString &text, qsizetype times = 1)
    {
        return ProgramProcess::waitUntil([&] { return m_kuv->standardError().count(text) >= times; }, WAIT_MS);
    }

    // One request as a station's program would send it, from the station's address; the
    // answer, empty when the server hung up without one.
    QByteArray request(const QByteArray &wire, const QHostAddress &from = STATION)
    {
        QTcpSocket socket;
        socket.bind(from, 0);
        socket.connectToHost(SERVER, port(PortId::Request));
        if (!socket.waitForConnected(WAIT_MS))
            return {};
        socket.write(wire);
        QByteArray answer;
        while (socket.waitForReadyRead(3000))
            answer += socket.readAll();
        return answer;
    }

    TempCafe cafe;
    CafeKey m_key = CafeKey::generate();
    SystemClock m_clock;
    QTemporaryDir m_stationHome;
    QString m_keyFile;
    std::unique_ptr<ProgramProcess> m_kuv;
    std::unique_ptr<ProgramProcess> m_station;
    QUdpSocket m_fromServer;
    QUdpSocket m_fromStranger;
};

TEST_F(SignedCafeTest, TheServersSignedCommandsAndRepliesAreTaken)
{
    // The web console starts the station: kuv signs the START it sends.
    const QString page = webConsolePost(SERVER, port(PortId::Web),
                                        {{u"WEBUSERNAME"_s, u"admin"_s},
                                         {u"WEBPASSWORD"_s, TempCafe::ADMIN_PASSWORD},
                                         {u"ACTION"_s, u"1"_s},
                                         {u"PCNO"_s, u"PC07"_s},
                                         {u"RHPC07"_s, u"20"_s},
                                         {u"SUBMIT"_s, u"Start"_s}});
    ASSERT_FALSE(page.isEmpty());
    ASSERT_TRUE(stationSays(u"carrying out START from 127.0.0.1"_s)) << m_station->standardError().toStdString();
    ASSERT_TRUE(webConsolePost(SERVER, port(PortId::Web),
                               {{u"WEBUSERNAME"_s, u"admin"_s},
                                {u"WEBPASSWORD"_s, TempCafe::ADMIN_PASSWORD},
                                {u"ACTION"_s, u"1"_s},
                                {u"PCNO"_s, u"PC07"_s},
                                {u"SUBMIT"_s, u"Stop"_s}})
                    .size());
    ASSERT_TRUE(stationSays(u"carrying out LOCK from 127.0.0.1"_s)) << m_station->standardError().toStdString();

    // A member logs in (the login controls shown by a signed LOGINENABLE): the station
    // signs its request, the server its reply.
    ASSERT_TRUE(sendAsServerUntilCarriedOut("LOGINENABLE")) << m_station->standardError().toStdString();
    const qsizetype loginShown = m_station->standardError().size();
    m_station->writeInput("type txtUsername bob\ntype txtPassword secret\nclick cmdLogin\n");
    EXPECT_TRUE(stationSays(u"login accepted: countdown of 45 minutes started"_s))
        << m_station->standardError().toStdString();
    EXPECT_TRUE(serverSays(u"Member login -> bob Timeleft -> 45"_s)) << m_kuv->standardError().toStdString();
    // Nothing of the login, the server's reply included, was refused.
    EXPECT_FALSE(m_station->standardError().mid(loginShown).contains(u"refused"_s))
        << m_station->standardError().toStdString();

    // The server's signed SHUTDOWN is obeyed (a dry run only says what it would do).
    EXPECT_TRUE(sendAsServerUntilCarriedOut("SHUTDOWN")) << m_station->standardError().toStdString();
}

struct StationAttack
{
    const char *name;
    std::function<bool(SignedCafeTest &)> send; // false: the attack cannot be tried here
    const char *logged;                        // what the station writes
};

TEST_F(SignedCafeTest, CommandsTheServerDidNotSignAreRefused)
{
    ManualClock past(m_clock.now().addSecs(-31));
    MessageSigner stale(m_key, past);
    MessageSigner signer(m_key, m_clock);
    MessageSigner otherKey(CafeKey::generate(), m_clock);
    const QByteArray captured = signer.sign("START999", Direction::Command, STATION);
    const QList<StationAttack> attacks{
        {"unsigned from the server's address",
         [](SignedCafeTest &t) { t.send(t.m_fromServer, "START999"); return true; },
         "command START from 127.0.0.1 refused: unsigned"},
        {"signed with another key",
         [&](SignedCafeTest &t) { t.send(t.m_fromServer, t.signedCommand("START999", otherKey)); return true; },
         "command START from 127.0.0.1 refused: wrong signature"},
        {"sent after 31 seconds",
         [&](SignedCafeTest &t) { t.send(t.m_fromServer, t.signedCommand("START999", stale)); return true; },
         "command START from 127.0.0.1 refused: older than 30 s"},
        {"sent again",
         [&](SignedCafeTest &t) {
             t.send(t.m_fromServer, captured);
             if (!t.stationSays(u"carrying out START from 127.0.0.1"_s))
                 return false;
             t.send(t.m_fromServer, captured);
             return true;
         },
         "command START from 127.0.0.1 refused: sent before (replayed)"},
        {"forged source address",
         [](SignedCafeTest &t) {
             return sendForgedDatagram(SERVER, port(PortId::ServerCommand), STATION, port(PortId::ClientCommand),
                                       "SHUTDOWN");
         },
         "command SHUTDOWN from 127.0.0.1 refused: unsigned"},
        {"signed, from another address",
         [&](SignedCafeTest &t) { t.send(t.m_fromStranger, t.signedCommand("SHUTDOWN", signer)); return true; },
         "127.0.0.8"},
    };
    for (const StationAttack &attack : attacks) {
        SCOPED_TRACE(attack.name);
        if (!attack.send(*this)) {
            // Only a forged source address needs a right of its own (a raw socket).
            if (::geteuid() == 0)
                ADD_FAILURE() << "could not be sent";
            else
                std::cout << "[  SKIPPED ] " << attack.name << ": a raw socket needs root\n";
            continue;
        }
        EXPECT_TRUE(stationSays(QString::fromLatin1(attack.logged))) << m_station->standardError().toStdString();
    }
    // Only the one signed START was carried out; nothing shut the station down.
    EXPECT_EQ(m_station->standardError().count(u"carrying out START"_s), 1);
    EXPECT_FALSE(m_station->standardError().contains(u"carrying out SHUTDOWN"_s));
}

TEST_F(SignedCafeTest, TheServerRefusesUnsignedStationsUnlessTheyAreAllowed)
{
    const QByteArray login = ProtocolRequest{ProtocolRequest::Kind::Login, u"bob"_s, STATION.toString(), u"secret"_s}
                                 .build();
    MessageSigner otherKey(CafeKey::generate(), m_clock);
    EXPECT_TRUE(request(login).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused: unsigned"_s)) << m_kuv->standardError().toStdString();
    EXPECT_TRUE(request(otherKey.sign(login, Direction::Request, STATION)).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused: wrong signature"_s));
    const QByteArray signedLogin = MessageSigner(m_key, m_clock).sign(login, Direction::Request, STATION);
    const QByteArray answer = request(signedLogin);
    EXPECT_TRUE(SignedMessage::isSigned(answer)) << answer.constData();
    EXPECT_TRUE(request(signedLogin).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused: sent before (replayed)"_s));

    // A café giving its stations the key one by one lets the old ones it names in, and
    // answers them as they speak; the station that has spoken signed stays signed.
    exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('PC09', ?, 0, 0, 0, '', 'STOP')"_s,
         {OLD_STATION.toString()});
    ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"ALLOW_UNSIGNED_STATIONS"_s, u"PC09, 127.0.0.7"_s));
    const auto logout = [](const QHostAddress &from) {
        return ProtocolRequest{ProtocolRequest::Kind::Logout, u"bob"_s, from.toString(), u"secret"_s}.build();
    };
    EXPECT_TRUE(request(logout(STATION)).isEmpty());
    const QByteArray unsignedAnswer = request(logout(OLD_STATION), OLD_STATION);
    EXPECT_FALSE(unsignedAnswer.isEmpty());
    EXPECT_FALSE(SignedMessage::isSigned(unsignedAnswer)) << unsignedAnswer.constData();
    EXPECT_TRUE(serverSays(u"station 127.0.0.9 speaks unsigned (allowed by ALLOW_UNSIGNED_STATIONS)"_s));
    EXPECT_FALSE(m_kuv->standardError().contains(u"station 127.0.0.7 speaks unsigned"_s));
    // One it does not name stays refused.
    EXPECT_TRUE(request(logout(STRANGER), STRANGER).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.8 refused: unsigned"_s)) << m_kuv->standardError().toStdString();
}

// The customer at a keyed station sends unsigned requests from its address while the café
// still lets unkeyed stations in: signing stays on for the station, and the operator's Stop
// reaches it signed.
TEST_F(SignedCafeTest, TheCustomerAtAKeyedStationCannotTurnSigningOff)
{
    ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"ALLOW_UNSIGNED_STATIONS"_s, u"1"_s));
    const auto staff = [](SignedCafeTest &t, const QString &button, const QString &minutes) {
        QList<std::pair<QString, QString>> fields{{u"WEBUSERNAME"_s, u"admin"_s},
                                                  {u"WEBPASSWORD"_s, TempCafe::ADMIN_PASSWORD},
                                                  {u"ACTION"_s, u"1"_s},
                                                  {u"PCNO"_s, u"PC07"_s},
                                                  {u"SUBMIT"_s, button}};
        if (!minutes.isEmpty())
            fields.append({u"RHPC07"_s, minutes});
        return webConsolePost(SERVER, port(PortId::Web), fields);
    };
    ASSERT_FALSE(staff(*this, u"Start"_s, u"60"_s).isEmpty());
    ASSERT_TRUE(stationSays(u"carrying out START from 127.0.0.1"_s)) << m_station->standardError().toStdString();
    // The station speaks signed, as its program does.
    const QByteArray check = ProtocolRequest{ProtocolRequest::Kind::LogMe, u"bob"_s, STATION.toString(), QString()}.build();
    ASSERT_TRUE(SignedMessage::isSigned(request(MessageSigner(m_key, m_clock).sign(check, Direction::Request, STATION))));

    const QByteArray call = ProtocolRequest{ProtocolRequest::Kind::Call, QString(), STATION.toString(), QString()}.build();
    EXPECT_TRUE(request(call).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused: unsigned"_s)) << m_kuv->standardError().toStdString();

    ASSERT_FALSE(staff(*this, u"Stop"_s, QString()).isEmpty());
    EXPECT_TRUE(stationSays(u"carrying out LOCK from 127.0.0.1"_s)) << m_station->standardError().toStdString();
    EXPECT_FALSE(m_kuv->standardError().contains(u"station 127.0.0.7 speaks unsigned"_s))
        << m_kuv->standardError().toStdString();
    EXPECT_FALSE(m_station->standardError().contains(u"refused: unsigned"_s)) << m_station->standardError().toStdString();
}

// Captured before a restart, played after it: the restarted program has no last stamps,
// but what was signed before it started is refused all the same.
TEST_F(SignedCafeTest, MessagesCapturedBeforeARestartAreRefusedAfterIt)
{
    const QByteArray check = ProtocolRequest{ProtocolRequest::Kind::LogMe, u"bob"_s, STATION.toString(), QString()}.build();
    const QByteArray capturedRequest = MessageSigner(m_key, m_clock).sign(check, Direction::Request, STATION);
    ASSERT_TRUE(SignedMessage::isSigned(request(capturedRequest)));
    MessageSigner server(m_key, m_clock);
    const QByteArray capturedStart = signedCommand("START60", server);
    send(m_fromServer, capturedStart);
    ASSERT_TRUE(stationSays(u"carrying out START from 127.0.0.1"_s)) << m_station->standardError().toStdString();

    m_kuv.reset();
    m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
    ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    EXPECT_TRUE(request(capturedRequest).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused: sent before (replayed)"_s))
        << m_kuv->standardError().toStdString();

    QProcessEnvironment env;
    env.insert(u"KUV_REGISTRY"_s, m_stationHome.filePath(u"registry.reg"_s));
    m_station.reset();
    m_station = std::make_unique<ProgramProcess>(
        CLIENT,
        QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_stationHome.path(),
                    u"--server"_s, SERVER.toString(), u"--key-file"_s, m_keyFile},
        env);
    ASSERT_TRUE(m_station->waitForStderr(u"commands and replies are taken only signed with the café key"_s))
        << m_station->standardError().toStdString();
    send(m_fromServer, capturedStart);
    EXPECT_TRUE(stationSays(u"command START from 127.0.0.1 refused: sent before (replayed)"_s))
        << m_station->standardError().toStdString();
}

// Even while every unkeyed station is let in, a login from an address no station row holds
// is told to lock and adds no station.
TEST_F(SignedCafeTest, ALoginFromAnUnknownAddressAddsNoStation)
{
    ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"ALLOW_UNSIGNED_STATIONS"_s, u"1"_s));
    const auto stations = [this] {
        auto query = runQuery(cafe.db(), u"SELECT COUNT(*) FROM PC"_s);
        return query && query->next() ? query->value(0).toInt() : -1;
    };
    const int before = stations();
    const QByteArray login = ProtocolRequest{ProtocolRequest::Kind::Login, u"bob"_s, STRANGER.toString(), u"secret"_s}
                                 .build();
    EXPECT_EQ(request(login, STRANGER), QByteArray("LOCKTHIS"));
    EXPECT_TRUE(serverSays(u"Member login -> bob refused: no station at 127.0.0.8"_s)) << m_kuv->standardError().toStdString();
    EXPECT_EQ(stations(), before);
}

// A stamp well ahead of the server's clock is refused, and does not hold back the genuine
// message that follows it.
TEST_F(SignedCafeTest, AMessageStampedAheadIsRefusedAndTheNextGenuineOneTaken)
{
    const QByteArray check = ProtocolRequest{ProtocolRequest::Kind::LogMe, u"bob"_s, STATION.toString(), QString()}.build();
    ManualClock ahead(m_clock.now().addSecs(20));
    EXPECT_TRUE(request(MessageSigner(m_key, ahead).sign(check, Direction::Request, STATION)).isEmpty());
    EXPECT_TRUE(serverSays(u"request from 127.0.0.7 refused"_s)) << m_kuv->standardError().toStdString();
    EXPECT_TRUE(SignedMessage::isSigned(request(MessageSigner(m_key, m_clock).sign(check, Direction::Request, STATION))))
        << m_kuv->standardError().toStdString();
}

// A flood of refused datagrams from one sender writes a line now and then, not one each: the
// log keeps its real entries.
TEST_F(SignedCafeTest, AFloodOfRefusedDatagramsWritesAFewLines)
{
    constexpr int DATAGRAMS = 2000;
    for (int i = 0; i < DATAGRAMS; ++i)
        m_fromStranger.writeDatagram("PROGLISTRUNNING", SERVER, port(PortId::ServerCommand));
    ASSERT_TRUE(serverSays(u"reply from 127.0.0.8 refused: unsigned"_s)) << m_kuv->standardError().toStdString();
    // Past the flood, the server still hears and answers.
    const QByteArray check = ProtocolRequest{ProtocolRequest::Kind::LogMe, u"bob"_s, STATION.toString(), QString()}.build();
    ASSERT_TRUE(SignedMessage::isSigned(request(MessageSigner(m_key, m_clock).sign(check, Direction::Request, STATION))));
    const qsizetype lines = m_kuv->standardError().count(u"reply from 127.0.0.8 refused: unsigned"_s);
    std::cout << "[ FIGURES  ] " << DATAGRAMS << " refused datagrams, " << lines << " log lines" << std::endl;
    EXPECT_LE(lines, 2);
}

TEST_F(SignedCafeTest, TheStationsAnswerToACommandIsSignedAndTheServerTakesOnlySigned)
{
    MessageSigner server(m_key, m_clock);
    QUdpSocket fromStation;
    ASSERT_TRUE(fromStation.bind(STATION, 0));
    const auto answerToServer = [&](const QByteArray &datagram) {
        ASSERT_EQ(fromStation.writeDatagram(datagram, SERVER, port(PortId::ServerCommand)), datagram.size());
    };

    // The station answers a signed PROGLISTRUNNING to kuv's command socket, which takes it.
    send(m_fromServer, signedCommand("PROGLISTRUNNING", server));
    ASSERT_TRUE(stationSays(u"carrying out PROGLISTRUNNING from 127.0.0.1"_s)) << m_station->standardError().toStdString();
    // Answers kuv cannot take, from the station's address; each refusal is logged.
    answerToServer("PROGLISTRUNNING");
    EXPECT_TRUE(serverSays(u"reply from 127.0.0.7 refused: unsigned"_s)) << m_kuv->standardError().toStdString();
    answerToServer(MessageSigner(CafeKey::generate(), m_clock).sign("PROGLISTRUNNING", Direction::StationReply, STATION));
    EXPECT_TRUE(serverSays(u"reply from 127.0.0.7 refused: wrong signature"_s)) << m_kuv->standardError().toStdString();
    // The station's own answer went before them and was not refused.
    EXPECT_EQ(m_kuv->standardError().count(u"reply from 127.0.0.7 refused"_s), 2) << m_kuv->standardError().toStdString();

    // A café giving its stations the key one by one takes an unsigned answer of a station
    // that has not spoken signed, and says so; this one has, so it is held to its key.
    ASSERT_TRUE(GlobalVariables::write(cafe.db(), u"ALLOW_UNSIGNED_STATIONS"_s, u"1"_s));
    answerToServer("PROGLISTRUNNING");
    QUdpSocket fromOldStation;
    ASSERT_TRUE(fromOldStation.bind(OLD_STATION, 0));
    ASSERT_EQ(fromOldStation.writeDatagram("PROGLISTRUNNING", SERVER, port(PortId::ServerCommand)), 15);
    EXPECT_TRUE(serverSays(u"station 127.0.0.9 speaks unsigned (allowed by ALLOW_UNSIGNED_STATIONS)"_s))
        << m_kuv->standardError().toStdString();
    EXPECT_FALSE(m_kuv->standardError().contains(u"station 127.0.0.7 speaks unsigned"_s));

    // What the station sent, read in kuv's place: signed for the station, as an answer.
    m_kuv.reset();
    QUdpSocket serverCommandPort;
    ASSERT_TRUE(serverCommandPort.bind(SERVER, port(PortId::ServerCommand)));
    // The reader in kuv's place starts before the station answers, as kuv would have.
    MessageVerifier verifier(m_key, m_clock);
    send(m_fromServer, signedCommand("PROGLISTRUNNING", server));
    const QByteArray answer = nextStationAnswer(serverCommandPort, WAIT_MS).value_or(QByteArray());
    const MessageVerifier::Result result =
        verifier.verify(answer, Direction::StationReply, {STATION}, STATION.toString());
    EXPECT_EQ(result.verdict, MessageVerifier::Verdict::Valid) << answer.constData();
    EXPECT_EQ(result.text, QByteArray("PROGLISTRUNNING"));
}

// A stand-in file listener: sends `bytes` to the first updater that asks, then hangs up.
void serveFileOnce(QTcpServer &listener, const QByteArray &bytes)
{
    if (!listener.waitForNewConnection(WAIT_MS))
        return;
    QTcpSocket *updater = listener.nextPendingConnection();
    if (!ProgramProcess::waitUntil([&] { return updater->waitForReadyRead(100); }, WAIT_MS))
        return;
    updater->readAll();
    updater->write(bytes);
    updater->waitForBytesWritten(WAIT_MS);
    updater->disconnectFromHost();
    if (updater->state() != QAbstractSocket::UnconnectedState)
        updater->waitForDisconnected(WAIT_MS);
    delete updater;
}

TEST_F(SignedCafeTest, TheUpdaterInstallsOnlyAFileWhoseCheckVerifies)
{
    const QByteArray picture(5000, 'p');
    {
        QFile file(QDir(cafe.folder()).filePath(u"bg.jpg"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }
    // Without --server: the updater fetches from whoever sent the (signed) command.
    ProgramProcess updater(UPDATER, {u"--bind"_s, STATION.toString(), u"--client"_s, builtProgram(CLIENT),
                                     u"--home"_s, m_stationHome.path(), u"--key-file"_s, m_keyFile});
    ASSERT_TRUE(updater.waitForStderr(u"kuvupdater: listening on"_s)) << updater.standardError().toStdString();
    const QString stationFile = m_stationHome.filePath(u"bg.jpg"_s);
    MessageSigner signer(m_key, m_clock);
    const auto update = [&](QUdpSocket &from) {
        const QByteArray command = signer.sign("UPDATECLIENTSCREEN", Direction::UpdaterCommand, STATION);
        ASSERT_EQ(from.writeDatagram(command, STATION, port(PortId::Updater)), command.size());
    };

    // From kuv's file listener: the file, "FINISHED", then its check.
    update(m_fromServer);
    ASSERT_TRUE(updater.waitForStderr(u"bg.jpg installed"_s)) << updater.standardError().toStdString();
    QFile installed(stationFile);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), picture);
    installed.close();

    // From a listener that is not the café server's.
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(STRANGER, port(PortId::File)));
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *logged;
    } fakes[] = {
        {"no check", "not the pictureFINISHED", "bg.jpg not installed: no check of the file after FINISHED"},
        {"altered on its way",
         "not the pictureFINISHED" + signer.signature(picture, Direction::File, STATION),
         "bg.jpg not installed: its check failed: wrong signature"},
    };
    for (const auto &c : fakes) {
        SCOPED_TRACE(c.name);
        update(m_fromStranger);
        serveFileOnce(fake, c.bytes);
        EXPECT_TRUE(updater.waitForStderr(QString::fromLatin1(c.logged))) << updater.standardError().toStdString();
        QFile after(stationFile);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), picture);
    }
}

} // namespace
