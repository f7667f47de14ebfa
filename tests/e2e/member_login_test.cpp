// A member at a station, end to end: `kuv --headless` on 127.0.0.1 and station programs
// (`client --dry-run`) on 127.0.0.5 and 127.0.0.6, each station worked through its lock
// screen's script as a person would. The café database is read alongside the server.

#include "common/passwordhash.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVariantMap>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Runs the server and the station programs as separate processes and judges them from outside: by
// their standard error, the café database and, where no station program would do, plain sockets.
// The fixture fills a temporary café, picks free ports and starts the server; a test then adds
// stations, feeds them script lines and waits for the log text that shows a step is done. The
// processes run concurrently, so database rows are read after such a line or polled until they
// change.
const QString KUV = u"server/kuv"_s;
const QString CLIENT = u"client/client"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress PC05(u"127.0.0.5"_s);
const QHostAddress PC06(u"127.0.0.6"_s);
// A listener of the customer's own, somewhere the station can reach.
const QHostAddress CUSTOMERS_LISTENER(u"127.0.0.9"_s);
// An upper limit, not a pause: a wait ends as soon as its condition holds, so the full 20 s is
// spent when something fails.
constexpr int WAIT_MS = 20000;
// Also the pause between two sends in enableLogin(): 20000 / 200 allows about 100 tries.
constexpr int RESEND_MS = 200;

// One station program with its own folder, worked through its script.
class Station
{
public:
    // The bound address is the station's identity: it has to equal the IP of a PC row made in
    // SetUp(), since the server names the station by it.
    explicit Station(const QHostAddress &address)
        : m_address(address)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(m_home.isValid());
        QProcessEnvironment env;
        // A registry file inside the station's own folder keeps two stations running at once from
        // sharing settings.
        env.insert(u"KUV_REGISTRY"_s, m_home.filePath(u"registry.reg"_s));
        m_program = std::make_unique<ProgramProcess>(
            CLIENT,
            QStringList{u"--dry-run"_s, u"--bind"_s, address.toString(), u"--home"_s, m_home.path(),
                        u"--server"_s, SERVER.toString()},
            env);
        EXPECT_TRUE(m_program->started());
    }

    // The server allows the member login: the station shows its login controls. Sent again
    // until the station, which may still be starting, has carried it out.
    bool enableLogin()
    {
        QUdpSocket server;
        if (!server.bind(SERVER, 0))
            return false;
        return ProgramProcess::waitUntil(
            [&] {
                // UDP reports no loss: a datagram sent before the station listens simply vanishes,
                // hence one send per round.
                server.writeDatagram("LOGINENABLE", m_address, port(PortId::ClientCommand));
                return m_program->waitForStderr(u"carrying out LOGINENABLE from 127.0.0.1"_s, RESEND_MS);
            },
            WAIT_MS);
    }

    void script(const QStringList &lines)
    {
        // The last line gets its newline too, so two lines `a` and `b` go out as `a\nb\n` and the
        // next call starts on a fresh line.
        m_program->writeInput((lines.join(u'\n') + u'\n').toUtf8());
    }

    // Returns once the lines are written, without waiting for an answer; callers follow with
    // says() or serverLogs().
    void logIn(const QString &user, const QString &password)
    {
        script({u"type txtUsername "_s + user, u"type txtPassword "_s + password, u"click cmdLogin"_s});
    }

    // Waits until the station's journal holds `text` `times` times.
    bool says(const QString &text, qsizetype times = 1)
    {
        // Counts over the whole journal since the program started, so a second occurrence of the
        // same text needs `times` 2, not another call with 1.
        return ProgramProcess::waitUntil([&] { return journal().count(text) >= times; }, WAIT_MS);
    }
    QString journal() { return m_program->standardError(); }

private:
    QHostAddress m_address;
    // Declared before m_program: members are destroyed in reverse order, so the process object
    // goes before the folder it works in.
    QTemporaryDir m_home;
    std::unique_ptr<ProgramProcess> m_program;
};

// gtest builds a new fixture for each test, so no member, session or log count carries over from
// one test to the next.
class MemberAtStationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        exec(u"UPDATE INITVAR SET VAL = '1000' WHERE ID = 'TIMERINTERVAL'"_s);
        // Both stations start stopped, with no member and no minutes, and START is left null; the
        // first test relies on that to see START being set.
        for (const auto &[pcNo, ip] : {std::pair{u"PC05"_s, PC05}, std::pair{u"PC06"_s, PC06}}) {
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                 "VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo, ip.toString()});
        }
        // Initial time and time left differ on purpose: a login that shows 45 has used TIMELEFT,
        // not the 60. cid's password is valid but has no minutes behind it.
        addMember(u"bob"_s, u"secret"_s, 60, 45);
        addMember(u"cid"_s, u"pw"_s, 0, 0);
        // Has to come before the server or a station starts and before the tests call port(), so
        // that all of them agree on the ports.
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {PC05, PC06}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        // A failed ASSERT here makes gtest skip the test body, so no test talks to a server that
        // never came up.
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    // The parameters run initial time, then time left, while the SQL binds them the other way
    // round; both are doubles, so a swap would compile.
    void addMember(const QString &name, const QString &password, double initialTime, double timeLeft)
    {
        exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, ?, ?)"_s,
             {name, hashPassword(password), timeLeft, initialTime});
    }

    // Gives the first row, keyed by upper-case column name whatever case the driver reports. A
    // failed query and an empty result both give an empty map, in which a missing column reads as
    // null, 0 or empty text.
    QVariantMap rowOf(const QString &sql, const QVariantList &values = {})
    {
        auto query = runQuery(cafe.db(), sql, values);
        QVariantMap row;
        if (query && query->next()) {
            for (int i = 0; i < query->record().count(); ++i)
                row.insert(query->record().fieldName(i).toUpper(), query->value(i));
        }
        return row;
    }

    QVariantMap station(const QString &pcNo) { return rowOf(u"SELECT * FROM PC WHERE PCNO = ?"_s, {pcNo}); }

    // Waits until the server has logged `text` `times` times.
    bool serverLogs(const QString &text, qsizetype times = 1)
    {
        // Cumulative over the server's log, like Station::says().
        return ProgramProcess::waitUntil(
            [&] { return m_kuv->standardError().count(text) >= times; }, WAIT_MS);
    }

    // Declared before m_kuv so that the server's process object is destroyed before the café
    // folder.
    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
};

// The account follows one sum: bob has 45 minutes, uses 20 and must be left with 25.
TEST_F(MemberAtStationTest, AMemberLogsInUsesTheStationAndLogsOut)
{
    Station pc05(PC05);
    ASSERT_TRUE(pc05.enableLogin()) << pc05.journal().toStdString();

    pc05.logIn(u"bob"_s, u"secret"_s);
    ASSERT_TRUE(pc05.says(u"login accepted: countdown of 45 minutes started"_s)) << pc05.journal().toStdString();
    ASSERT_TRUE(serverLogs(u"Member login -> bob Timeleft -> 45"_s)) << m_kuv->standardError().toStdString();
    QVariantMap row = station(u"PC05"_s);
    EXPECT_EQ(row[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(row[u"MEMBERFLAG"_s].toDouble(), 1);
    EXPECT_EQ(row[u"SETMIN"_s].toDouble(), 45);
    EXPECT_EQ(row[u"STATUS"_s].toString(), u"STARTED"_s);
    EXPECT_FALSE(row[u"START"_s].isNull());

    // Twenty minutes on: the server's tick counts them.
    exec(u"UPDATE PC SET START = ? WHERE PCNO = 'PC05'"_s,
         {QDateTime::currentDateTime().addSecs(-20 * 60).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
    // The row changes when the server next ticks, so it is polled; `>=` also accepts a tick that
    // already counts a further minute.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return station(u"PC05"_s)[u"USED"_s].toDouble() >= 20; },
                                          WAIT_MS));

    pc05.script({u"trigger mnuLogout"_s});
    ASSERT_TRUE(serverLogs(u"Member logout -> bob Used Minutes -> 20"_s)) << m_kuv->standardError().toStdString();
    ASSERT_TRUE(pc05.says(u"sent LOGOU to 127.0.0.1"_s));
    // The logout is logged as it begins; its record follows in the same turn of the server.
    QVariantMap record;
    // The assignment inside the condition keeps the row that ended the wait, so the checks below
    // need no second query.
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return !(record = rowOf(u"SELECT * FROM ACCOUNTING WHERE PCNO = 'PC05'"_s)).isEmpty(); }, WAIT_MS));
    EXPECT_EQ(record[u"USEDMINS"_s].toDouble(), 20);
    EXPECT_EQ(record[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(record[u"MEMBERFLAG"_s].toDouble(), 1);
    EXPECT_EQ(rowOf(u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'bob'"_s)[u"TIMELEFT"_s].toDouble(), 25);
    row = station(u"PC05"_s);
    EXPECT_TRUE(row[u"START"_s].isNull());
    // Qt compares a null and an empty string as equal, so either form of "no member" passes.
    EXPECT_EQ(row[u"MEMBER"_s].toString(), QString());
}

struct Refusal {
    const char *name;
    QString user;
    QString password;
};

// Each refusal must look the same at the station, whatever its cause, and must leave the station's
// row as it was.
TEST_F(MemberAtStationTest, RefusedLoginsLeaveTheStationLocked)
{
    // bob is at the other station already.
    Station pc06(PC06);
    ASSERT_TRUE(pc06.enableLogin());
    pc06.logIn(u"bob"_s, u"secret"_s);
    // bob has to be logged in here before PC05 tries him; otherwise the third case could be
    // accepted.
    ASSERT_TRUE(serverLogs(u"Member login -> bob Timeleft -> 45"_s));

    Station pc05(PC05);
    ASSERT_TRUE(pc05.enableLogin());
    // The whole row is kept, so a change in any column, not just the member, fails the comparison
    // at the end.
    const QVariantMap before = station(u"PC05"_s);
    const QList<Refusal> refusals{
        {"wrong password", u"cid"_s, u"wrong"_s},
        {"no time", u"cid"_s, u"pw"_s},
        {"already on a station", u"bob"_s, u"secret"_s},
        // The server echoes its refusal marker: typing it as the password gains nothing.
        {"refusal marker as password", u"mallory"_s, u"tobi$$kelunrod$$mu$$sef$$ro"_s},
        {"refusal marker with a member's name", u"cid"_s, u"tobi$$kelunrod$$mu$$sef$$ro"_s},
    };
    // The station shows the same text for each refusal, so the n-th attempt waits for n
    // occurrences.
    qsizetype attempt = 0;
    // The server's line names the user, so it is counted per user: on the fifth attempt cid is
    // refused for the third time, and the wait is for 3, not 5.
    QHash<QString, qsizetype> refusedOf;
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        ++attempt;
        ++refusedOf[r.user];
        pc05.logIn(r.user, r.password);
        ASSERT_TRUE(pc05.says(u"message Login: Invalid username and password try again"_s, attempt))
            << pc05.journal().toStdString();
        ASSERT_TRUE(serverLogs(u"Member login -> "_s + r.user + u" Invalid Password from 127.0.0.5"_s,
                               refusedOf[r.user]));
        pc05.script({u"dismiss"_s});
        // Waiting for the dismissal keeps the next login from being typed while the message is
        // still up.
        ASSERT_TRUE(pc05.says(u"script: dismiss"_s, attempt));
    }
    EXPECT_FALSE(pc05.journal().contains(u"login accepted"_s));
    EXPECT_EQ(station(u"PC05"_s), before);
    EXPECT_EQ(station(u"PC06"_s)[u"MEMBER"_s].toString(), u"bob"_s);
}

TEST_F(MemberAtStationTest, AListenerOfTheCustomersOwnIsNeverAsked)
{
    // It answers every login with the password echoed and 999 minutes.
    QTcpServer listener;
    // The same port as the server's own request listener, so the address alone decides which of
    // the two a station reaches.
    ASSERT_TRUE(listener.listen(CUSTOMERS_LISTENER, port(PortId::Request)));
    QList<QByteArray> asked;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so the loop takes them all.
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&asked, socket] {
                const QByteArray request = socket->readAll();
                asked.append(request);
                // `,PASSWORD` is 9 characters long: a request ending in `,PASSWORDanything` yields
                // `anything`, and the answer is `PASSWORDanything,START999`.
                const QByteArray password = request.mid(request.lastIndexOf(",PASSWORD") + 9);
                socket->write("PASSWORD" + password + ",START999");
            });
        }
    });
    Station pc05(PC05);
    ASSERT_TRUE(pc05.enableLogin());
    // The server box shows the station's server and cannot be typed into.
    pc05.script({u"type txtServerIp "_s + CUSTOMERS_LISTENER.toString()});
    ASSERT_TRUE(pc05.says(u"script: cannot type txtServerIp"_s)) << pc05.journal().toStdString();
    pc05.logIn(u"mallory"_s, u"anything"_s);
    ASSERT_TRUE(pc05.says(u"message Login: Invalid username and password try again"_s))
        << pc05.journal().toStdString();
    EXPECT_TRUE(serverLogs(u"Member login -> mallory Invalid Password from 127.0.0.5"_s));
    EXPECT_TRUE(pc05.journal().contains(u"sent LOGIN to 127.0.0.1"_s));
    // value(0) gives an empty array when the list is empty, where at(0) would assert.
    EXPECT_TRUE(asked.isEmpty()) << asked.value(0).toStdString();
    EXPECT_FALSE(pc05.journal().contains(u"login accepted"_s));
}

// No LOGINENABLE is sent first: a request for minutes does not depend on the login controls being
// shown.
TEST_F(MemberAtStationTest, ARequestForMinutesShowsOnTheServer)
{
    Station pc05(PC05);
    pc05.script({u"type txtRequest 30"_s, u"click cmdRequest"_s});
    ASSERT_TRUE(serverLogs(u"Computer requesting  -> PC05 30"_s)) << m_kuv->standardError().toStdString();
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return station(u"PC05"_s)[u"STATUS"_s].toString() == u"RQ30"_s; }, WAIT_MS));
}

TEST_F(MemberAtStationTest, AMalformedRequestIsReportedAndTheListenerGoesOn)
{
    // The caller owns the socket, so it can keep the connection open after the bytes are sent.
    // Binding to PC05 makes the request come from a known station's address.
    const auto connectAndSend = [](QTcpSocket &socket, const QByteArray &bytes) {
        EXPECT_TRUE(socket.bind(PC05, 0));
        socket.connectToHost(SERVER, port(PortId::Request));
        EXPECT_TRUE(socket.waitForConnected(WAIT_MS));
        socket.write(bytes);
        EXPECT_TRUE(socket.waitForBytesWritten(WAIT_MS));
    };
    // An empty result means that nothing arrived in time; the socket closes on return.
    const auto request = [&](const QByteArray &bytes) {
        QTcpSocket socket;
        connectAndSend(socket, bytes);
        return socket.waitForReadyRead(WAIT_MS) ? socket.readAll() : QByteArray();
    };
    {
        // The station stays on the line: a request whose station hung up is dropped unread.
        QTcpSocket malformed;
        // Two fields, the third with the password left out.
        connectAndSend(malformed, "LOGINbob,COMPUTERIP127.0.0.5");
        ASSERT_TRUE(m_kuv->waitForStderr(
            u"CLIENT REQUEST ERROR: 1: The request has fewer than three fields Try Again"_s))
            << m_kuv->standardError().toStdString();
    }
    // A well-formed request with three fields, the last one empty; any answer proves that the
    // listener outlived the error above.
    EXPECT_EQ(request("LOGMEbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGMECHK,WAAYLANG"));
}

} // namespace
