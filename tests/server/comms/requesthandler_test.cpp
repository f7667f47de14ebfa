// The stations' requests spoken to the request listener over real connections on 127.0.0.x:
// every reply byte for byte, and what each request does to the station rows, the members,
// the usage records, the log and the announcer.

#include "support/manualclock.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/console/messageboxprompter.h"
#include "server/core/stationcalls.h"
#include "server/people/administratorsview.h"
#include "server/people/memberrecord.h"
#include "server/stations/stationstatus.h"
#include "support/programprocess.h"
#include "support/realhashcost.h"
#include "support/qtprinters.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// The listener is bound to this address and the handler takes requests coming from it as the
// server machine's own, so no station in these cases may use it.
const QString SERVER_IP = u"127.0.0.1"_s;
const QHostAddress SERVER(SERVER_IP);
// Each station gets a loopback address of its own. Sockets bound to these addresses let one
// machine look like several stations, since the server tells them apart by the peer address. PC05
// is added in SetUp; PC06 has a row only where a test adds one.
const QHostAddress PC05(u"127.0.0.5"_s);
const QHostAddress PC06(u"127.0.0.6"_s);
const QHostAddress UNKNOWN(u"127.0.0.9"_s);
// An upper limit for things that should happen. The waits return as soon as the event comes, so a
// large value costs time only when a test fails.
constexpr int WAIT_MS = 5000;
// How long a request that gets no reply is given to show that none comes.
constexpr int NO_REPLY_MS = 300;

// The one answer to a login that is not accepted, whether the name is unknown, the password wrong,
// the time used up or the station busy. The reply never tells which; just the log may.
const QByteArray REFUSAL = "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0";

// An account as the tests describe it, with the password in plain text. The login's outcome hangs
// on the two numbers together, not on timeLeft alone.
struct Member {
    QString name;
    QString password;
    double initialTime;
    double timeLeft;
};

// The four accounts cover the outcomes of RequestHandler::loginMinutes. BOB has 45 minutes left
// and gets START45. ANN once had time and has none now, DEE has minutes left but no initial time,
// and both run open-ended. CID has neither number and is refused.
const Member BOB{u"bob"_s, u"secret"_s, 60, 45};
const Member ANN{u"ann"_s, u"pw"_s, 60, 0};
const Member CID{u"cid"_s, u"pw"_s, 0, 0};
const Member DEE{u"dee"_s, u"pw"_s, 0, 30};

// Runs the real listener, queue and handler against the fixture's database. The server's signals
// are delivered while a test waits in an event loop, so a request that was only written is not
// handled until the test calls something that waits.
class RequestListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(administrators.openEveryone());
        ASSERT_TRUE(listener.StartServer(0, SERVER_IP));
        // The address as an operator might have typed it, with a space after it.
        pc05 = f.addStation(u"PC05"_s, u"127.0.0.5 "_s, {{PcColumn::STATUS, StationStatus::STOP}});
    }

    // An ASSERT here leaves only this helper: the test is marked failed but goes on without the
    // member, so look for this failure first when later expectations fail too.
    void addMember(const Member &m)
    {
        const std::optional<QVariant> password = MemberTable::storedPassword(m.password);
        ASSERT_TRUE(password.has_value());
        QString error;
        // The insert takes the time left before the initial time, the reverse of the order in
        // Member. Both are doubles, so a swap would compile and turn ANN's open-ended login into
        // another case.
        ASSERT_TRUE(MemberTable::insert(f.cafe.db(), {m.name, *password, m.timeLeft, m.initialTime}, &error))
            << error.toStdString();
    }

    // A member whose password takes a real hash's time to check.
    void addSlowMember(const Member &m)
    {
        // The guard lives to the end of this method and so covers the storing of the password. The
        // check during a later login is slow because of what was stored here, though the guard is
        // gone by then.
        const RealHashCost realCost;
        addMember(m);
    }

    // Uses EXPECT throughout because ASSERT needs a method that returns void. The caller owns the
    // socket, and destroying it hangs up, which the server notices.
    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from)
    {
        auto socket = std::make_unique<QTcpSocket>();
        // The bind has to come before the connect, or the system would choose the source address
        // and the request would seem to come from another station. Port 0 leaves the port to the
        // system, so many connections from one address can follow each other.
        EXPECT_TRUE(socket->bind(from, 0));
        socket->connectToHost(SERVER, quint16(listener.ServerPort()));
        // This wait does not run the event loop and need not: the system completes a connection to
        // a listening socket before the server has accepted it.
        EXPECT_TRUE(socket->waitForConnected(WAIT_MS));
        return socket;
    }

    // Sends `pieces` as a station at `from` would, one after another, and returns the reply;
    // nothing when none came.
    std::optional<QByteArray> ask(const QList<QByteArray> &pieces, const QHostAddress &from = PC05)
    {
        // The socket stays open until the reply has been read. Were it closed earlier, the server
        // could drop the request of a station that has hung up.
        std::unique_ptr<QTcpSocket> socket = connectFrom(from);
        QSignalSpy arrived(&listener, &Server::DataArrival);
        // Both spies exist before the first write so that no signal is missed. The request may
        // already be over while the loop below still waits for the arrival, and wait() only sees
        // new signals, hence the isEmpty() check before it.
        QSignalSpy over(&queue, &RequestHandlerQueue::requestOver);
        for (const QByteArray &piece : pieces) {
            socket->write(piece);
            socket->flush();
            // Waiting for each arrival keeps the pieces apart. Written back to back, TCP could
            // join them and the server would see a whole request in a single read.
            EXPECT_TRUE(arrived.wait(WAIT_MS));
        }
        // A login's password is checked on a worker: the reply follows once it is over.
        EXPECT_TRUE(!over.isEmpty() || over.wait(WAIT_MS));
        return replyOn(*socket);
    }

    // Sends a request from `from` and leaves the connection open for its reply.
    std::unique_ptr<QTcpSocket> send(const QByteArray &request, const QHostAddress &from = PC05)
    {
        // Nothing here runs the event loop, so the server has not handled the request on return. A
        // caller can therefore still connect to readyRead or create a spy without missing
        // anything. It must keep the returned socket for as long as the connection should stand.
        std::unique_ptr<QTcpSocket> socket = connectFrom(from);
        socket->write(request);
        socket->flush();
        return socket;
    }

    std::optional<QByteArray> ask(const QByteArray &request, const QHostAddress &from = PC05)
    {
        // Passes the request on as a list of one piece, so a whole request and a split one go
        // through the same waits.
        return ask(QList<QByteArray>{request}, from);
    }

    static std::optional<QByteArray> replyOn(QTcpSocket &socket, int waitMs = NO_REPLY_MS)
    {
        // Data may already be in the socket's buffer with its readyRead gone by, and the spy would
        // then wait in vain, so bytesAvailable() is asked first. A null result means silence for
        // the whole of waitMs, which is how the tests tell no reply from an empty one.
        QSignalSpy replied(&socket, &QTcpSocket::readyRead);
        if (socket.bytesAvailable() == 0 && !replied.wait(waitMs))
            return std::nullopt;
        return socket.readAll();
    }

    // PC05 in use for `minutes` minutes, as the tick left it.
    void useStation(double minutes, const QString &member, double setMin, double rate)
    {
        // The flag goes with the name: 0 for Anonymous, 1 for anybody else. A row where the two
        // disagree would not be what a running station looks like to the handler.
        const double memberFlag = member == u"Anonymous"_s ? 0 : 1;
        // The values follow the order of the question marks, with the station's id last. For
        // example, useStation(20, "bob", 45, 30) gives a START 20 minutes back, USED 20, SETMIN
        // 45, REMAIN 25 and a rate of 30 an hour.
        f.exec(u"UPDATE PC SET START = ?, USED = ?, SETMIN = ?, REMAIN = ?, RATEPERHOUR = ?, "
               "MEMBER = ?, MEMBERFLAG = ?, STATUS = 'STARTED' WHERE PCID = ?"_s,
               {f.when(-minutes * 60), minutes, setMin, setMin - minutes, rate, member, memberFlag, pc05});
    }

    QVariantMap onlyUsageRecord() const
    {
        // With no record, value(0) gives an empty map, so the caller's expectations fail one by
        // one instead of the program stopping on a bad index.
        const QList<QVariantMap> records = f.usageRecords();
        EXPECT_EQ(records.size(), 1);
        return records.value(0);
    }

    QVariantMap row(qint64 id) const { return f.station(id); }
    QVariant member(const QString &name, const char *column) const
    {
        return f.rowOf(u"SELECT * FROM MEMBERS WHERE USERNAME = ?"_s, {name})[QLatin1String(column)];
    }
    // The fixed order lets two snapshots be compared as whole lists. A change in any column of any
    // row, or a row added, then makes them differ.
    QList<QVariantMap> stations() const { return f.rowsOf(u"SELECT * FROM PC ORDER BY PCID"_s, {}); }

    // The order of these members matters. Each is built from those above it, and they are
    // destroyed in reverse, so the queue goes before the listener and handler it refers to, and
    // the fixture's database goes last.
    StationFixture f;
    AdministratorsView administrators{f.cafe.db()};
    RequestHandler handler{f.context, f.operations, administrators.rows()};
    Server listener;
    RequestHandlerQueue queue{listener, handler};
    qint64 pc05 = 0;
};

// --- Replies byte for byte --------------------------------------------------------------------

struct ReplyCase {
    // Serves as the name of the generated test too, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char *name;
    QList<Member> members;
    QByteArray request;
    // The address the connection really comes from. It is separate from the COMPUTERIP in the
    // request, so that a case can make the two disagree.
    QHostAddress from;
    std::optional<QByteArray> reply; // nothing: no reply at all
};

// GoogleTest finds this by the argument's type and uses it to name the case in its output. Without
// it, the struct would be printed as raw bytes. It must stay in the namespace of ReplyCase.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

// GoogleTest builds a new fixture for each case, so members and rows from one never reach the
// next.
class Replies : public RequestListenerTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(Replies, AreExactlyTheProtocolsTexts)
{
    const ReplyCase &c = GetParam();
    for (const Member &m : c.members)
        addMember(m);
    // Compares optionals: a case with no reply passes only when nothing came, and an empty reply
    // would fail it.
    EXPECT_EQ(ask(c.request, c.from), c.reply);
}

// The keyword is the first five letters, in capitals, and the fields are cut by position. PASSWOXD
// is as long as PASSWORD, so "PASSWOXDsecret" still yields "secret", whereas a wrong COMPUTERIP
// tag gets no reply. Spaces around a password are cut off before it is checked and echoed: "
// secret " comes back as "secret". An address that differs from the connection's own gets silence,
// not a refusal. From the server machine just administrators can log in: bob's right password is
// refused there, and a request for minutes is not answered.
INSTANTIATE_TEST_SUITE_P(
    RequestListener, Replies,
    ::testing::Values(
        ReplyCase{"login_with_minutes", {BOB}, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret", PC05,
                  "PASSWORDsecret,START45"},
        ReplyCase{"login_password_echoed_trimmed", {BOB}, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORD secret ",
                  PC05, "PASSWORDsecret,START45"},
        ReplyCase{"login_open_ended_no_time_left", {ANN}, "LOGINann,COMPUTERIP127.0.0.5,PASSWORDpw", PC05,
                  "PASSWORDpw,START999999"},
        ReplyCase{"login_open_ended_no_initial_time", {DEE}, "LOGINdee,COMPUTERIP127.0.0.5,PASSWORDpw",
                  PC05, "PASSWORDpw,START999999"},
        ReplyCase{"login_refused_no_time", {CID}, "LOGINcid,COMPUTERIP127.0.0.5,PASSWORDpw", PC05, REFUSAL},
        ReplyCase{"login_refused_wrong_password", {BOB}, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecrets",
                  PC05, REFUSAL},
        ReplyCase{"login_refused_password_case", {BOB}, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDSecret", PC05,
                  REFUSAL},
        ReplyCase{"login_refused_blank_password", {BOB}, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORD  ", PC05,
                  REFUSAL},
        ReplyCase{"login_refused_unknown_member", {BOB}, "LOGINeve,COMPUTERIP127.0.0.5,PASSWORDsecret",
                  PC05, REFUSAL},
        ReplyCase{"third_tag_misspelt_still_password", {BOB},
                  "LOGINbob,COMPUTERIP127.0.0.5,PASSWOXDsecret", PC05, "PASSWORDsecret,START45"},
        ReplyCase{"logout", {}, "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD", PC05, "LOGOUTKO,WAAYLANG"},
        ReplyCase{"logout_unknown_station", {}, "LOGOUbob,COMPUTERIP127.0.0.9,PASSWORD", UNKNOWN,
                  "LOCKTHIS"},
        ReplyCase{"login_check", {}, "LOGMEbob,COMPUTERIP127.0.0.5,PASSWORDx", PC05, "LOGMECHK,WAAYLANG"},
        ReplyCase{"login_check_unknown_station", {}, "LOGMEbob,COMPUTERIP127.0.0.9,PASSWORDx", UNKNOWN,
                  "LOCKTHIS"},
        ReplyCase{"request_for_minutes", {}, "REQUE30,COMPUTERIP127.0.0.5,PASSWORD", PC05,
                  "REQUESTM,WAAYLANG"},
        ReplyCase{"request_unknown_station", {}, "REQUE30,COMPUTERIP127.0.0.9,PASSWORD", UNKNOWN,
                  "LOCKTHIS"},
        ReplyCase{"unknown_keyword", {BOB}, "HELLObob,COMPUTERIP127.0.0.5,PASSWORDsecret", PC05,
                  std::nullopt},
        ReplyCase{"keyword_in_lower_case", {BOB}, "loginbob,COMPUTERIP127.0.0.5,PASSWORDsecret", PC05,
                  std::nullopt},
        ReplyCase{"no_address_tag", {BOB}, "LOGINbob,COMPUTERXX127.0.0.5,PASSWORDsecret", PC05,
                  std::nullopt},
        ReplyCase{"names_another_station", {BOB}, "LOGOUbob,COMPUTERIP127.0.0.6,PASSWORD", PC05,
                  std::nullopt},
        ReplyCase{"server_machine_administrator", {}, "LOGINadmin,COMPUTERIP127.0.0.1,PASSWORDcafe-admin-pw",
                  SERVER, "PASSWORDcafe-admin-pw,START999999"},
        ReplyCase{"server_machine_wrong_password", {}, "LOGINadmin,COMPUTERIP127.0.0.1,PASSWORDnope",
                  SERVER, REFUSAL},
        ReplyCase{"server_machine_member_is_no_administrator", {BOB},
                  "LOGINbob,COMPUTERIP127.0.0.1,PASSWORDsecret", SERVER, REFUSAL},
        ReplyCase{"server_machine_other_request", {}, "REQUE30,COMPUTERIP127.0.0.1,PASSWORD", SERVER,
                  std::nullopt}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

// --- What the requests do ---------------------------------------------------------------------

TEST_F(RequestListenerTest, AnAcceptedLoginStartsTheMembersUsageOnTheStation)
{
    addMember(BOB);
    ASSERT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"), QByteArray("PASSWORDsecret,START45"));

    const QVariantMap pc = row(pc05);
    // The fixture's clock moves only when a test advances it, so the START written by the handler
    // equals when(0) exactly, however long the request took.
    EXPECT_EQ(pc[u"START"_s].toString(), f.when(0));
    EXPECT_EQ(pc[u"USED"_s].toDouble(), 0);
    EXPECT_EQ(pc[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(pc[u"MEMBERFLAG"_s].toDouble(), 1);
    // SETMIN and REMAIN both begin at the minutes sent in the reply, so the station and the server
    // count down from the same 45.
    EXPECT_EQ(pc[u"SETMIN"_s].toDouble(), 45);
    EXPECT_EQ(pc[u"REMAIN"_s].toDouble(), 45);
    EXPECT_EQ(pc[u"STATUS"_s].toString(), StationStatus::STARTED);
    EXPECT_EQ(f.logMessages(), QStringList{u"Member login -> bob Timeleft -> 45"_s});
    // The tick is switched off while a request is handled, so each request has to leave it on
    // again.
    EXPECT_TRUE(f.tick.isOn());
}

TEST_F(RequestListenerTest, AnOpenEndedLoginSetsTheOpenEndedMinutes)
{
    addMember(ANN);
    ASSERT_EQ(ask("LOGINann,COMPUTERIP127.0.0.5,PASSWORDpw"), QByteArray("PASSWORDpw,START999999"));
    // The 999999 of the reply is stored as an ordinary number of minutes. The log line below shows
    // the account's real time left instead, which is 0.
    EXPECT_EQ(row(pc05)[u"SETMIN"_s].toDouble(), 999999);
    EXPECT_EQ(row(pc05)[u"REMAIN"_s].toDouble(), 999999);
    EXPECT_EQ(f.logMessages(), QStringList{u"Member login -> ann Timeleft -> 0"_s});
}

TEST_F(RequestListenerTest, ARefusedLoginIsLoggedAndChangesNothing)
{
    addMember(CID);
    const QList<QVariantMap> before = stations();
    ASSERT_EQ(ask("LOGINcid,COMPUTERIP127.0.0.5,PASSWORDpw"), REFUSAL);
    EXPECT_EQ(stations(), before);
    // Cid's password is right; what he lacks is time. The log words every such refusal as an
    // invalid password, so this line does not prove that a wrong one was typed.
    EXPECT_EQ(f.logMessages(), QStringList{u"Member login -> cid Invalid Password from 127.0.0.5"_s});
}

TEST_F(RequestListenerTest, AMemberOnAStationIsRefusedEverywhereEvenThere)
{
    addMember(BOB);
    const qint64 pc06 = f.addStationInUse(u"PC06"_s, 10, {{PcColumn::MEMBER, u"bob"_s},
                                                          {PcColumn::MEMBERFLAG, 1}});
    // The row gets the address that the second round connects from, so that round's login comes
    // from the very station bob is already on.
    f.exec(u"UPDATE PC SET IP = '127.0.0.6' WHERE PCID = ?"_s, {pc06});
    for (const QHostAddress &from : {PC05, PC06}) {
        SCOPED_TRACE(from.toString().toStdString());
        // The address in the text must match the connection's own. Otherwise the request would be
        // left unanswered and the refusal would not be reached.
        const QByteArray login = "LOGINbob,COMPUTERIP" + from.toString().toLatin1() + ",PASSWORDsecret";
        EXPECT_EQ(ask(login, from), REFUSAL);
    }
    EXPECT_EQ(row(pc05)[u"MEMBER"_s].toString(), QString());
    EXPECT_EQ(row(pc06)[u"MEMBER"_s].toString(), u"bob"_s);
}

TEST_F(RequestListenerTest, ALoginFromAnUnknownAddressAddsItsStation)
{
    addMember(BOB);
    ASSERT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.9,PASSWORDsecret", UNKNOWN),
              QByteArray("PASSWORDsecret,START45"));
    // The station made for an unknown address is named H followed by that address. A login adds
    // it, whereas the logout, login check and request for minutes from such an address are told
    // LOCKTHIS.
    const QVariantMap added = f.rowOf(u"SELECT * FROM PC WHERE PCNO = ?"_s, {u"H127.0.0.9"_s});
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added[u"IP"_s].toString(), u"127.0.0.9"_s);
    EXPECT_EQ(added[u"START"_s].toString(), f.when(0));
    EXPECT_EQ(added[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(added[u"MEMBERFLAG"_s].toDouble(), 1);
    // The new row holds the open-ended 999999 although the reply gives bob 45 minutes.
    EXPECT_EQ(added[u"SETMIN"_s].toDouble(), 999999);
    EXPECT_EQ(added[u"REMAIN"_s].toDouble(), 999999);
    EXPECT_EQ(added[u"STATUS"_s].toString(), StationStatus::STARTED);
}

TEST_F(RequestListenerTest, ALoginOnAStationInUseEndsThatUsageFirst)
{
    addMember(BOB);
    // Thirty minutes at 20 an hour make the amount of 10 expected in the record below.
    useStation(30, u"Anonymous"_s, 60, 20);
    ASSERT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"), QByteArray("PASSWORDsecret,START45"));

    const QVariantMap record = onlyUsageRecord();
    EXPECT_EQ(record[u"PCNO"_s].toString(), u"PC05"_s);
    EXPECT_EQ(record[u"USEDMINS"_s].toDouble(), 30);
    EXPECT_EQ(record[u"MEMBERFLAG"_s].toDouble(), 0);
    EXPECT_EQ(record[u"AMOUNT"_s].toDouble(), 10);
    // The usage that was ended is Anonymous's, but the forced logout is logged under the name of
    // the member who is logging in. The order shows that the old usage is closed before the new
    // one starts.
    EXPECT_EQ(f.logMessages(), (QStringList{u"Member force logout -> bob Used Minutes -> 30"_s,
                                            u"Member login -> bob Timeleft -> 45"_s}));
    EXPECT_EQ(row(pc05)[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(row(pc05)[u"START"_s].toString(), f.when(0));
    // The earlier customer's rate of 20 must not carry over to the member's usage.
    EXPECT_EQ(row(pc05)[u"RATEPERHOUR"_s].toDouble(), 0);
}

TEST_F(RequestListenerTest, ALogoutEndsTheMembersUsageAndDeductsItsMinutes)
{
    addMember(BOB);
    // Bob has used 20 of his 45 minutes, so 25 must be left on his account once the logout has
    // been carried out.
    useStation(20, u"bob"_s, 45, 30);
    ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGOUTKO,WAAYLANG"));

    const QVariantMap record = onlyUsageRecord();
    EXPECT_EQ(record[u"USEDMINS"_s].toDouble(), 20);
    EXPECT_EQ(record[u"MEMBERFLAG"_s].toDouble(), 1);
    EXPECT_EQ(record[u"MEMBER"_s].toString(), u"bob"_s);
    EXPECT_EQ(member(u"bob"_s, "TIMELEFT").toDouble(), 25);
    const QVariantMap pc = row(pc05);
    // A free station has a null START, no member and the status STOP. The three are cleared
    // together, and other requests rely on START to see whether a usage is running.
    EXPECT_TRUE(pc[u"START"_s].isNull());
    EXPECT_EQ(pc[u"MEMBER"_s].toString(), QString());
    EXPECT_EQ(pc[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_EQ(f.logMessages(), QStringList{u"Member logout -> bob Used Minutes -> 20"_s});
}

TEST_F(RequestListenerTest, ALogoutFromAStationWithoutUsageLeavesItsRow)
{
    const QList<QVariantMap> before = stations();
    // The station gets the same answer whether or not there was a usage to end, so it can stop
    // repeating its logout in both cases.
    ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGOUTKO,WAAYLANG"));
    EXPECT_EQ(stations(), before);
    EXPECT_TRUE(f.usageRecords().isEmpty());
}

// The server was down when bob logged out; his station held the logout and sends it 90 s
// later, after the restart's tick has counted his usage up to now. He is charged to the
// moment he logged out.
TEST_F(RequestListenerTest, AHeldLogoutIsChargedToTheMomentTheMemberLoggedOut)
{
    addMember(BOB);
    // The tick has counted 21.5 minutes. HELD90 says the logout is 90 seconds old, which takes off
    // 1.5 and leaves 20. At 30 an hour that costs 10, and 45 less 20 leaves bob 25.
    useStation(21.5, u"bob"_s, 45, 30);
    ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD90"), QByteArray("LOGOUTKO,WAAYLANG"));

    const QVariantMap record = onlyUsageRecord();
    EXPECT_EQ(record[u"USEDMINS"_s].toDouble(), 20);
    EXPECT_EQ(record[u"AMOUNT"_s].toDouble(), 10);
    EXPECT_EQ(member(u"bob"_s, "TIMELEFT").toDouble(), 25);
    EXPECT_TRUE(row(pc05)[u"START"_s].isNull());
    EXPECT_EQ(f.logMessages(), QStringList{u"Member logout -> bob Used Minutes -> 20"_s});
}

// The station sends its logout again (its answer was lost) after the next customer has sat
// down: the next customer's usage is not the logout's, whoever it is.
TEST_F(RequestListenerTest, ARepeatedLogoutEndsNothingOnceTheNextCustomerStarted)
{
    // The second case is the harder one: the name on the station matches the logout's, so only the
    // time can show that this is a new usage.
    const struct {
        const char *name;
        QString nextMember;
    } cases[] = {{"another customer", u"Anonymous"_s}, {"the same member again", u"bob"_s}};
    addMember(BOB);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with no records, so that the count of 1 at its end means the first
        // logout's record and no second one.
        f.exec(u"DELETE FROM ACCOUNTING"_s);
        useStation(20, u"bob"_s, 45, 30);
        ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGOUTKO,WAAYLANG"));
        f.clock.advanceSeconds(60);
        // The next usage began 30 seconds ago, while the repeated logout is 60 seconds old. It was
        // therefore made before this START and cannot belong to this usage.
        useStation(0.5, c.nextMember, 45, 30);
        const QVariantMap next = row(pc05);

        ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD60"), QByteArray("LOGOUTKO,WAAYLANG"));

        EXPECT_EQ(row(pc05), next);
        EXPECT_EQ(f.usageRecords().size(), 1);
    }
}

// A logout for a member whose usage is not on the station (another member's is) is
// answered and changes nothing.
TEST_F(RequestListenerTest, ALogoutOfAnotherMemberLeavesTheStationsUsage)
{
    // The row alone decides here. Ann needs no account, because the logout stops at the name on
    // the station.
    useStation(20, u"ann"_s, 45, 30);
    const QVariantMap before = row(pc05);
    ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGOUTKO,WAAYLANG"));
    EXPECT_EQ(row(pc05), before);
    EXPECT_TRUE(f.usageRecords().isEmpty());
}

// PC05 takes over `member`'s usage from PC04 by a transfer whose START to PC05 is still to
// come after `startDelayMs`.
void transferToPc05(StationFixture &f, const QString &member, int startDelayMs)
{
    // Must be set before TransferUsage starts the transfer. Until the delayed START has gone out,
    // the station counts as busy, and that is the state the callers want to meet.
    f.operations.setTransferStartDelay(startDelayMs);
    const qint64 pc04 = f.addStation(u"PC04"_s, u"127.0.0.4"_s,
                                     {{PcColumn::START, f.when(-20 * 60)}, {PcColumn::USED, 20},
                                      {PcColumn::SETMIN, 45}, {PcColumn::REMAIN, 25},
                                      {PcColumn::RATEPERHOUR, 30}, {PcColumn::MEMBER, member},
                                      {PcColumn::MEMBERFLAG, member == u"Anonymous"_s ? 0 : 1},
                                      {PcColumn::STATUS, StationStatus::STARTED}});
    // As in addMember, a failed ASSERT returns from this function only, and the calling test goes
    // on without the transfer.
    ASSERT_EQ(f.operations.TransferUsage(pc04, u"PC05"_s), TransferOutcome::Transferred);
}

// A login is answered at once, so a station in the middle of a transfer refuses it rather
// than start a usage over the one arriving.
TEST_F(RequestListenerTest, ALoginOnAStationInATransferIsRefused)
{
    addMember(BOB);
    // A minute is far longer than the test takes, so the transfer is certain to be still under way
    // when the login arrives.
    transferToPc05(f, u"Anonymous"_s, 60000);
    // Taken after the transfer has begun: the row already carries the arriving usage, and the
    // refused login must leave just that.
    const QVariantMap arriving = row(pc05);

    ASSERT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"), REFUSAL);

    EXPECT_EQ(row(pc05), arriving);
    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_TRUE(f.logMessages().contains(u"Member login -> bob refused: the station is busy in a transfer"_s));
}

// A logout is answered at once and carried out once the transfer is over.
TEST_F(RequestListenerTest, ALogoutOnAStationInATransferFollowsIt)
{
    addMember(BOB);
    // Long enough for the request to be answered before the transfer ends, yet short enough to
    // wait for its end. If ask() took longer than these 200 ms, the check that START is still set
    // could fail.
    transferToPc05(f, u"bob"_s, 200);

    ASSERT_EQ(ask("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGOUTKO,WAAYLANG"));
    EXPECT_FALSE(row(pc05)[u"START"_s].isNull());

    // The logout is carried out by the time the station is no longer busy, so the row and the
    // record can be read right after this wait.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !f.operations.busy(pc05); }, WAIT_MS));
    EXPECT_TRUE(row(pc05)[u"START"_s].isNull());
    EXPECT_EQ(onlyUsageRecord()[u"USEDMINS"_s].toDouble(), 20);
    // The START carries the 25 minutes that remain of 45 after 20 used. The list is compared
    // whole, so the logout that follows must send no datagram of its own.
    EXPECT_EQ(f.sender.datagrams(), (QList<QByteArray>{"LOCK", "START25"}));
}

TEST_F(RequestListenerTest, ARequestForMinutesMarksTheStationAndIsAnnounced)
{
    ASSERT_EQ(ask("REQUE30,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("REQUESTM,WAAYLANG"));
    // The minutes asked for are kept in the status itself, as RQ followed by the number, until
    // something else overwrites it.
    EXPECT_EQ(row(pc05)[u"STATUS"_s].toString(), u"RQ30"_s);
    EXPECT_EQ(f.logMessages(), QStringList{u"Computer requesting  -> PC05 30"_s});
    EXPECT_EQ(f.said, QStringList{u"PC05. requesting 30."_s});
}

// A call of the staff marks the station apart from its STATUS, is logged and announced, and
// counts once a minute; an unknown address is told to lock.
TEST_F(RequestListenerTest, AStaffCallMarksTheStationOnceAMinute)
{
    const QByteArray call = "CALLS,COMPUTERIP127.0.0.5,PASSWORD";
    ASSERT_EQ(ask(call), QByteArray("CALLNOTE,WAAYLANG"));
    EXPECT_TRUE(f.calls.isCalling(u"PC05"_s));
    // A request for minutes replaces STATUS, but a call is kept in StationCalls, so a station can
    // call without losing the status it has.
    EXPECT_EQ(row(pc05)[u"STATUS"_s].toString(), u"STOP"_s);
    EXPECT_EQ(f.logMessages(), QStringList{u"Call staff -> PC05"_s});
    EXPECT_EQ(f.said, QStringList{u"Station PC05 calls"_s});

    // Acknowledged, then called again within the minute: answered, and nothing more.
    EXPECT_TRUE(f.calls.acknowledge(u"PC05"_s));
    // One second short of the interval, then exactly on it. The call ignored here must not restart
    // the count, or the one a second later would be ignored too. Acknowledging does not shorten
    // the interval either.
    f.clock.advanceSeconds(StationCalls::MIN_INTERVAL_SECONDS - 1);
    ASSERT_EQ(ask(call), QByteArray("CALLNOTE,WAAYLANG"));
    EXPECT_FALSE(f.calls.isCalling(u"PC05"_s));
    EXPECT_EQ(f.said.size(), 1);
    f.clock.advanceSeconds(1);
    ASSERT_EQ(ask(call), QByteArray("CALLNOTE,WAAYLANG"));
    EXPECT_TRUE(f.calls.isCalling(u"PC05"_s));
    EXPECT_EQ(f.said.size(), 2);

    EXPECT_EQ(ask("CALLS,COMPUTERIP127.0.0.9,PASSWORD", UNKNOWN), QByteArray("LOCKTHIS"));
    // The unknown address was told to lock and has left no call behind; the one listed is PC05's
    // own.
    EXPECT_EQ(f.calls.calling(), QStringList{u"PC05"_s});
}

TEST_F(RequestListenerTest, TheLoginCheckPassesWhateverTheStationDoes)
{
    // Sets only START and STATUS, which is enough to make the station look in use.
    f.exec(u"UPDATE PC SET START = ?, STATUS = 'STARTED' WHERE PCID = ?"_s, {f.when(-60), pc05});
    EXPECT_EQ(ask("LOGMEbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGMECHK,WAAYLANG"));
}

TEST_F(RequestListenerTest, ARequestFromTheServerMachineTouchesNoStation)
{
    const QList<QVariantMap> before = stations();
    // Three different keywords, so that the outcome is shown to hang on the source address and not
    // on what is asked. The replies are covered by the cases above and are ignored here.
    for (const QByteArray &request : {QByteArray("LOGINadmin,COMPUTERIP127.0.0.1,PASSWORDcafe-admin-pw"),
                                     QByteArray("LOGOUadmin,COMPUTERIP127.0.0.1,PASSWORD"),
                                     QByteArray("REQUE30,COMPUTERIP127.0.0.1,PASSWORD")})
        ask(request, SERVER);
    EXPECT_EQ(stations(), before);
    // The count constructor gives three equal lines, one for each request. The wording speaks of a
    // login even for the logout and the request for minutes.
    EXPECT_EQ(f.logMessages(), QStringList(3, u"Member login from the same computer"_s));
}

TEST_F(RequestListenerTest, ARequestNamingAnotherStationIsNotCarriedOut)
{
    addMember(BOB);
    const QList<QVariantMap> before = stations();
    // The connection comes from PC06, which has no row here, but the text names PC05. Name,
    // password and station are all valid, so only the mismatch can stop this login, and it leaves
    // no line in the activity log.
    EXPECT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret", PC06), std::nullopt);
    EXPECT_EQ(stations(), before);
    EXPECT_TRUE(f.logMessages().isEmpty());
}

// --- Malformed and failed requests --------------------------------------------------------------

struct FailedRequestCase {
    const char *name;
    QByteArray request;
    // The whole text of the notice: an error number, the reason and the closing "Try Again".
    QString message;
};

TEST_F(RequestListenerTest, AMalformedRequestIsReportedWithoutWritingAnything)
{
    addMember(BOB);
    // An incomplete request is taken as it is after a while.
    queue.setIncompleteWait(50);
    // The first two cases never become complete and so pass through the shortened wait. The two
    // with a quote are complete and are turned down for their content, with an error and no reply
    // rather than the usual refusal.
    const QList<FailedRequestCase> cases{
        {"fewer than three fields", "LOGINbob,COMPUTERIP127.0.0.5",
         u"1: The request has fewer than three fields Try Again"_s},
        {"one field", "LOGINbob", u"1: The request has fewer than three fields Try Again"_s},
        {"quote in the name", "LOGINo'brien,COMPUTERIP127.0.0.5,PASSWORDsecret",
         u"2: A user name or password holds a quote Try Again"_s},
        {"quote in the password", "LOGINbob,COMPUTERIP127.0.0.5,PASSWORD' OR '1'='1",
         u"2: A user name or password holds a quote Try Again"_s},
    };
    const QList<QVariantMap> before = stations();
    QStringList logged;
    for (const FailedRequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.request), std::nullopt);
        // Has to be an ASSERT, since last() must not be called on an empty list.
        ASSERT_FALSE(f.prompter.notices().isEmpty());
        EXPECT_EQ(f.prompter.notices().last().text, c.message);
        EXPECT_EQ(f.prompter.notices().last().title, u"CLIENT REQUEST ERROR"_s);
        // The log joins the notice's title and text with a space. The lines are gathered here so
        // that their order and number can be compared in one go after the loop.
        logged.append(u"CLIENT REQUEST ERROR "_s + c.message);
    }
    EXPECT_EQ(f.prompter.notices().size(), cases.size());
    // Nothing waited for an answer.
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_EQ(stations(), before);
    EXPECT_EQ(f.logMessages(), logged);
    // The listener goes on serving.
    EXPECT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"), QByteArray("PASSWORDsecret,START45"));
}

TEST_F(RequestListenerTest, AnIncompleteRequestIsTakenAsItIsAfterAWhile)
{
    // Shortens the time the queue waits for the rest of a request. It must be set before the bytes
    // arrive.
    queue.setIncompleteWait(50);
    std::unique_ptr<QTcpSocket> socket = connectFrom(PC05);
    socket->write("LOGINbob");
    socket->flush();
    // The connection is held open and silent, so neither more data nor a hang-up can end the wait:
    // the queue's own timer has to do it.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return !f.prompter.notices().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(f.prompter.notices().first().text,
              u"1: The request has fewer than three fields Try Again"_s);
    EXPECT_EQ(replyOn(*socket), std::nullopt);
}

TEST_F(RequestListenerTest, ADatabaseFailureIsReportedAndTheNextRequestIsServed)
{
    // With the table under another name, each query on PC fails while the database stays open.
    // Renaming it back later restores the rows unharmed.
    f.exec(u"ALTER TABLE PC RENAME TO PC_AWAY"_s);
    EXPECT_EQ(ask("LOGMEbob,COMPUTERIP127.0.0.5,PASSWORD"), std::nullopt);
    ASSERT_EQ(f.prompter.notices().size(), 1);
    EXPECT_TRUE(f.prompter.notices().first().text.startsWith(u"3: Database error"_s));
    EXPECT_TRUE(f.prompter.notices().first().text.endsWith(u" Try Again"_s));
    // The tick must come back on after a failed request as well; otherwise a single error would
    // stop the counting on all stations.
    EXPECT_TRUE(f.tick.isOn());

    f.exec(u"ALTER TABLE PC_AWAY RENAME TO PC"_s);
    EXPECT_EQ(ask("LOGMEbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGMECHK,WAAYLANG"));
}

TEST_F(RequestListenerTest, ARequestInPiecesIsAnsweredOnce)
{
    addMember(BOB);
    // The cuts fall inside the two tags. After the second piece the third field is "PASS", shorter
    // than its tag, so the queue must go on waiting. The single log line below shows that the
    // login was carried out once.
    EXPECT_EQ(ask({"LOGINbob,COMPUT", "ERIP127.0.0.5,PASS", "WORDsecret"}),
              QByteArray("PASSWORDsecret,START45"));
    EXPECT_EQ(f.logMessages(), QStringList{u"Member login -> bob Timeleft -> 45"_s});
}

TEST_F(RequestListenerTest, AnOversizedRequestIsRefusedUnread)
{
    std::unique_ptr<QTcpSocket> socket = connectFrom(PC05);
    // Eight thousand digits are over the limit, while the three thousand of
    // ARequestForMinutesKeepsTenCharactersOfItsMinutes are still accepted. If the limit changes,
    // keep it between the two or adjust both tests.
    const QByteArray huge = "REQUE" + QByteArray(8000, '9') + ",COMPUTERIP127.0.0.5,PASSWORD";
    socket->write(huge);
    socket->flush();
    // The spy is early enough although the bytes are already sent: disconnected can be emitted
    // only once wait() runs the event loop.
    QSignalSpy gone(socket.get(), &QTcpSocket::disconnected);
    EXPECT_TRUE(gone.wait(WAIT_MS));
    EXPECT_EQ(socket->readAll(), QByteArray());
    EXPECT_EQ(row(pc05)[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_TRUE(f.logMessages().isEmpty());
}

TEST_F(RequestListenerTest, ARequestArrivingDuringAnotherWaitsItsTurn)
{
    std::unique_ptr<QTcpSocket> second;
    // Records the answers in the order they leave. It has to exist before the first request, as
    // both the check inside the handler below and the final order read it.
    QSignalSpy sent(&listener, &Server::SendComplete);
    bool secondArrived = false;
    bool secondAnsweredMeanwhile = true;
    bool tickOffMeanwhile = false;
    // The first request's handling waits for events (as a grid refresh may): the second
    // station's request comes in then.
    QObject::connect(&handler, &RequestHandler::stationsChanged, &handler, [&] {
        // The second request is itself handled later and may raise the signal again, so the body
        // runs for the first one alone.
        if (second)
            return;
        // Noted here and checked after the requests are over, because only during the handling can
        // the tick be seen switched off.
        tickOffMeanwhile = !f.tick.isOn();
        QSignalSpy arrived(&listener, &Server::DataArrival);
        second = connectFrom(PC06);
        second->write("LOGMEx,COMPUTERIP127.0.0.6,PASSWORD");
        second->flush();
        secondArrived = ProgramProcess::waitUntil([&] { return !arrived.isEmpty(); }, WAIT_MS);
        // The event loop has just run with the second request already read, so a queue that did
        // not hold it back would have answered by now.
        secondAnsweredMeanwhile = !sent.isEmpty();
    });
    f.addStation(u"PC06"_s, u"127.0.0.6"_s);

    EXPECT_EQ(ask("REQUE30,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("REQUESTM,WAAYLANG"));
    ASSERT_TRUE(second);
    // The second request is taken up after the first is finished, possibly after ask() has
    // returned, so this needs the long wait instead of the short default.
    EXPECT_EQ(replyOn(*second, WAIT_MS), QByteArray("LOGMECHK,WAAYLANG"));
    EXPECT_TRUE(secondArrived);
    EXPECT_FALSE(secondAnsweredMeanwhile);
    EXPECT_TRUE(tickOffMeanwhile);
    ASSERT_EQ(sent.count(), 2);
    // The signal's first argument tells the connections apart. The first station's answer leaves
    // on 2 and the later one's on 3, so they were served in the order they came.
    EXPECT_EQ(sent.at(0).at(0).value<qint16>(), 2);
    EXPECT_EQ(sent.at(1).at(0).value<qint16>(), 3);
}

TEST_F(RequestListenerTest, ATimerDueDuringARequestRunsBeforeTheNextWaitingOne)
{
    std::unique_ptr<QTcpSocket> second;
    QStringList order;
    // A timer that falls due while the first request is handled, as the tick does.
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, [&] { order.append(u"timer"_s); });
    // While the first request is handled, the second comes in and the timer falls due: the
    // timer must not wait for the queue.
    QObject::connect(&handler, &RequestHandler::stationsChanged, &handler, [&] {
        // Appended before the early return, so that both requests leave their mark.
        order.append(u"request"_s);
        if (second)
            return;
        QSignalSpy arrived(&listener, &Server::DataArrival);
        second = connectFrom(PC06);
        // A request for minutes, because it raises stationsChanged and so shows up in the order.
        second->write("REQUE15,COMPUTERIP127.0.0.6,PASSWORD");
        second->flush();
        EXPECT_TRUE(ProgramProcess::waitUntil([&] { return !arrived.isEmpty(); }, WAIT_MS));
        // Started after the second request has arrived, so both are waiting when the handler
        // returns. With an interval of 0 the timer is due as soon as the event loop runs again.
        due.start(0);
    });
    f.addStation(u"PC06"_s, u"127.0.0.6"_s);

    EXPECT_EQ(ask("REQUE30,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("REQUESTM,WAAYLANG"));
    ASSERT_TRUE(second);
    EXPECT_EQ(replyOn(*second, WAIT_MS), QByteArray("REQUESTM,WAAYLANG"));
    // The queue must return to the event loop between two requests. If it worked through the
    // waiting ones in one go, the order would be request, request, timer, and a steady stream of
    // requests could hold up the tick.
    EXPECT_EQ(order, (QStringList{u"request"_s, u"timer"_s, u"request"_s}));
}

// With the console on the screen, request errors appear in one box that counts them; the
// queue never waits for anybody to close it, and no modal box stacks up.
TEST_F(RequestListenerTest, RequestErrorsWithTheConsoleShownStopNothing)
{
    QWidget console;
    console.show();
    console.activateWindow();
    MessageBoxPrompter boxes;
    // The context is shared with the handler and keeps this pointer to a local object, which is
    // why the fixture's own prompter is put back at the end.
    f.context.prompter = &boxes;
    queue.setIncompleteWait(50);
    // Should a modal box ever be shown, it is closed again so that the test can end; it is
    // counted.
    int modalBoxes = 0;
    QTimer closer;
    // A modal box runs an event loop of its own, in which this timer still fires. That is how it
    // can be closed while the code that opened it is blocked.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++modalBoxes;
            modal->close();
        }
    });
    closer.start(20);

    constexpr int ERRORS = 5;
    // Keeps all five connections open until the end, so no request disappears because its sender
    // hung up.
    std::vector<std::unique_ptr<QTcpSocket>> senders;
    QSignalSpy over(&queue, &RequestHandlerQueue::requestOver);
    for (int i = 0; i < ERRORS; ++i)
        senders.push_back(send("x", UNKNOWN));
    // Nobody closes a box here, so all five can be over only if none of them waits for an answer.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return over.count() == ERRORS; }, WAIT_MS));
    EXPECT_EQ(ask("LOGMEbob,COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("LOGMECHK,WAAYLANG"));

    EXPECT_EQ(modalBoxes, 0);
    QList<QMessageBox *> notices;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Closed or hidden boxes may still exist as widgets, so only the visible ones count.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            notices.append(box);
    }
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->windowTitle(), u"CLIENT REQUEST ERROR"_s);
    EXPECT_EQ(notices.first()->text(), u"1: The request has fewer than three fields Try Again"_s);
    EXPECT_EQ(notices.first()->informativeText(), MessageBoxPrompter::repeatText(ERRORS));
    // The box is shared, but the log still gets a line for each error.
    EXPECT_EQ(f.logMessages().size(), ERRORS);
    notices.first()->close();
    f.context.prompter = &f.prompter;
}

// --- Logins checked off the event loop ----------------------------------------------------------

TEST_F(RequestListenerTest, ALoginCheckIsAnsweredWhileALoginsPasswordIsChecked)
{
    addSlowMember(BOB);
    // Without a row for PC06 its check would be answered LOCKTHIS.
    f.addStation(u"PC06"_s, u"127.0.0.6"_s);
    QStringList order;
    std::unique_ptr<QTcpSocket> login = send("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret");
    QObject::connect(login.get(), &QTcpSocket::readyRead, [&] { order.append(u"login"_s); });
    QSignalSpy arrived(&listener, &Server::DataArrival);
    // The login must have reached the server before the check is sent. Otherwise the check could
    // be answered first merely because it came first, and the order would prove nothing.
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    std::unique_ptr<QTcpSocket> check = send("LOGMEx,COMPUTERIP127.0.0.6,PASSWORD", PC06);
    QObject::connect(check.get(), &QTcpSocket::readyRead, [&] { order.append(u"check"_s); });

    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return order.size() == 2; }, WAIT_MS));
    // The later request overtakes the earlier one. Were the password checked on the event loop,
    // the login's reply would come first.
    EXPECT_EQ(order, (QStringList{u"check"_s, u"login"_s}));
    EXPECT_EQ(login->readAll(), QByteArray("PASSWORDsecret,START45"));
    EXPECT_EQ(check->readAll(), QByteArray("LOGMECHK,WAAYLANG"));
}

// A logout sent right after a login, as a station whose member gave up at once: it waits for
// the login to be over, so the usage the login starts is the one the logout ends.
TEST_F(RequestListenerTest, RequestsOfOneStationKeepTheirOrder)
{
    addSlowMember(BOB);
    QStringList order;
    std::unique_ptr<QTcpSocket> login = send("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret");
    QObject::connect(login.get(), &QTcpSocket::readyRead, [&] { order.append(u"login"_s); });
    QSignalSpy arrived(&listener, &Server::DataArrival);
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    // A logout needs no password check and could be done long before the slow login. Carried out
    // first, it would find no usage to end, and the login would then leave bob on an empty
    // station.
    std::unique_ptr<QTcpSocket> logout = send("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD");
    QObject::connect(logout.get(), &QTcpSocket::readyRead, [&] { order.append(u"logout"_s); });

    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return order.size() == 2; }, WAIT_MS));
    EXPECT_EQ(order, (QStringList{u"login"_s, u"logout"_s}));
    EXPECT_EQ(row(pc05)[u"MEMBER"_s].toString(), QString());
    EXPECT_TRUE(row(pc05)[u"START"_s].isNull());
    // Zero minutes, as the fixture's clock has not moved between the two.
    EXPECT_EQ(f.logMessages(), (QStringList{u"Member login -> bob Timeleft -> 45"_s,
                                            u"Member logout -> bob Used Minutes -> 0"_s}));
}

struct HangUpCase {
    const char *name;
    bool waitUntilRead; // the station hangs up once the server has its request, else at once
};

// The station has given up: a login carried out now would charge a member whose station
// stays locked.
TEST_F(RequestListenerTest, ALoginWhoseStationHungUpChangesNothing)
{
    // The slow check keeps the login unfinished long enough for the hang-up to be noticed before
    // anything is written.
    addSlowMember(BOB);
    const QList<HangUpCase> cases{{"hangs up at once", false}, {"hangs up once the request is read", true}};
    for (const HangUpCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariantMap> before = stations();
        const QVariant timeLeft = member(u"bob"_s, "TIMELEFT");
        // New spies in each round, so that first() below is this round's dropped request.
        QSignalSpy dropped(&queue, &RequestHandlerQueue::requestDropped);
        QSignalSpy arrived(&listener, &Server::DataArrival);
        std::unique_ptr<QTcpSocket> login = send("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret");
        if (c.waitUntilRead) {
            ASSERT_TRUE(arrived.wait(WAIT_MS));
            // Breaks the connection at once, with the request already at the server. The other
            // branch closes in the regular way, which still sends what has been written.
            login->abort();
        } else {
            login->disconnectFromHost();
        }
        ASSERT_TRUE(dropped.wait(WAIT_MS));
        // The signal names the station's address, as the request itself was never carried out and
        // has left nothing in the log.
        EXPECT_EQ(dropped.first().at(0).toString(), u"127.0.0.5"_s);
        EXPECT_EQ(stations(), before);
        EXPECT_EQ(member(u"bob"_s, "TIMELEFT"), timeLeft);
        EXPECT_TRUE(f.usageRecords().isEmpty());
        EXPECT_TRUE(f.logMessages().isEmpty());
    }
    // The next login of the member is carried out.
    EXPECT_EQ(ask("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"), QByteArray("PASSWORDsecret,START45"));
}

// --- Wrong passwords -------------------------------------------------------------------------------

TEST_F(RequestListenerTest, WrongPasswordsPastTheBudgetHoldTheirRefusalButNotAnothersLogin)
{
    addMember(BOB);
    f.addStation(u"PC06"_s, u"127.0.0.6"_s);
    FailureBudget::Limits limits;
    // Longer than the usual first hold of one second, to leave the genuine login ample time to
    // finish before the held refusal goes out.
    limits.firstHoldMs = 3000;
    handler.failureBudget().setLimits(limits);
    const QByteArray wrong = "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDguess";
    // Uses up the free failures. Each of these must be refused without a hold.
    for (int i = 0; i < FailureBudget::FREE_FAILURES; ++i)
        ASSERT_EQ(ask(wrong), REFUSAL) << i;

    // The sixth wrong one is held; the member's own login from another station goes through
    // meanwhile.
    QStringList order;
    std::unique_ptr<QTcpSocket> guess = send(wrong);
    QObject::connect(guess.get(), &QTcpSocket::readyRead, [&] { order.append(u"guess"_s); });
    QSignalSpy arrived(&listener, &Server::DataArrival);
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    std::unique_ptr<QTcpSocket> real = send("LOGINbob,COMPUTERIP127.0.0.6,PASSWORDsecret", PC06);
    QObject::connect(real.get(), &QTcpSocket::readyRead, [&] { order.append(u"real"_s); });

    // The held refusal alone takes three seconds, so the usual limit is tripled.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return order.size() == 2; }, 3 * WAIT_MS));
    // The wrong guesses count against bob's name as well as the address, yet his right password is
    // answered at once: a hold delays refusals, not accepted logins.
    EXPECT_EQ(order, (QStringList{u"real"_s, u"guess"_s}));
    EXPECT_EQ(real->readAll(), QByteArray("PASSWORDsecret,START45"));
    EXPECT_EQ(guess->readAll(), REFUSAL);
}

TEST(FailureBudgetTest, HoldsDoubleAfterTheFreeFailuresUpToTheLongestAndForgetTheOldOnes)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    FailureBudget budget(clock);
    // A failure counts against each key in the list. The budget treats keys as plain texts, so the
    // prefixes here need not be those that keysFor makes.
    const QStringList keys{u"address:127.0.0.5"_s, u"member:bob"_s};
    QList<int> holds;
    for (int i = 0; i < 10; ++i)
        holds.append(budget.fail(keys));
    // Five failures are free. The sixth is held for 1000 ms and each further one twice as long,
    // until the ninth reaches 8000, where the tenth stays.
    EXPECT_EQ(holds, (QList<int>{0, 0, 0, 0, 0, 1000, 2000, 4000, 8000, 8000}));
    // Another address trying another name has its own budget; one trying the same name shares it.
    EXPECT_EQ(budget.fail({u"address:127.0.0.6"_s, u"member:ann"_s}), 0);
    // The address is new but the name has ten failures behind it, and the key with the longer hold
    // decides.
    EXPECT_EQ(budget.fail({u"address:127.0.0.7"_s, u"member:bob"_s}), 8000);
    // Ten minutes later the failures have left the window.
    clock.advanceSeconds(10 * 60);
    EXPECT_EQ(budget.fail(keys), 0);
}

TEST(FailureBudgetTest, EverySpellingOfANameIsOneBudget)
{
    struct Case {
        const char *address;
        const char *name;
        QStringList keys;
    };
    // Names are trimmed at both ends and put in lower case, and addresses are trimmed. "\tAdMiN
    // \t" and "admin" thus share one budget, and a change of spelling brings no new free failures.
    const QStringList admin{u"address:10.0.0.5"_s, u"name:admin"_s};
    const Case cases[] = {
        {"10.0.0.5", "admin", admin},
        {"10.0.0.5", "admin ", admin},
        {"10.0.0.5", "  admin", admin},
        {"10.0.0.5", "admin\t", admin},
        {"10.0.0.5", "\tAdMiN \t", admin},
        {" 10.0.0.5 ", "ADMIN", admin},
        {"10.0.0.5", "ABCD2345", {u"address:10.0.0.5"_s, u"name:abcd2345"_s}},
        {"10.0.0.5", "ad min", {u"address:10.0.0.5"_s, u"name:ad min"_s}}, // inside, a space counts
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureBudget::keysFor(QString::fromLatin1(c.address), QString::fromLatin1(c.name)), c.keys);
    }
}

// --- Texts from the wire ---------------------------------------------------------------------------

TEST_F(RequestListenerTest, ARequestForMinutesKeepsTenCharactersOfItsMinutes)
{
    const QByteArray digits(3000, '7');
    // The request is well under the size limit and is answered as usual. Only the first ten
    // characters are used, and the row, the log and the announcement must all be cut alike.
    ASSERT_EQ(ask("REQUE" + digits + ",COMPUTERIP127.0.0.5,PASSWORD"), QByteArray("REQUESTM,WAAYLANG"));
    EXPECT_EQ(row(pc05)[u"STATUS"_s].toString(), u"RQ7777777777"_s);
    EXPECT_EQ(f.logMessages(), QStringList{u"Computer requesting  -> PC05 7777777777"_s});
    EXPECT_EQ(f.said, QStringList{u"PC05. requesting 7777777777."_s});
}

// Everything written to the log while `work` runs, from the logging categories and the activity
// log alike.
QStringList loggedDuring(const std::function<void()> &work)
{
    // Static because qInstallMessageHandler takes a plain function pointer: the lambda cannot
    // capture anything, but it can reach a static. For the same reason calls of this function must
    // not be nested.
    static QStringList *lines = nullptr;
    QStringList caught;
    lines = &caught;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { lines->append(message); });
    work();
    // The former handler goes back before the pointer is cleared. In the other order, a message in
    // between would be written through a null pointer.
    qInstallMessageHandler(previous);
    lines = nullptr;
    return caught;
}

TEST_F(RequestListenerTest, ControlCharactersFromTheWireReachNoLogLine)
{
    addMember(BOB);
    const QStringList logged = loggedDuring([&] {
        // An address with a line break: the request is not answered, and the warning says so.
        EXPECT_EQ(ask("LOGMEx,COMPUTERIP127.0.0.5\nkuv: forged line,PASSWORD"), std::nullopt);
        // A name with a line break and an escape: refused and logged.
        EXPECT_EQ(ask("LOGINbo\nb\x1b[2J,COMPUTERIP127.0.0.5,PASSWORDx"), REFUSAL);
    });
    const QStringList all = logged + f.logMessages();
    // With no lines at all, the loop below would check nothing and pass.
    ASSERT_FALSE(all.isEmpty());
    for (const QString &line : all) {
        SCOPED_TRACE(line.toStdString());
        for (const QChar c : line)
            EXPECT_GE(c.unicode(), 0x20);
    }
    // A control character is written out as a backslash, an x and two hex digits. The line break
    // thus becomes the four visible characters \x0a and the text after it stays on the same line.
    EXPECT_TRUE(logged.join(u'|').contains(u"127.0.0.5\\x0akuv: forged line"_s)) << logged.join(u'|').toStdString();
    EXPECT_EQ(f.logMessages(), QStringList{u"Member login -> bo\\x0ab\\x1b[2J Invalid Password from 127.0.0.5"_s});
}

TEST(RequestCompleteness, TheThirdFieldMustHoldItsTag)
{
    // Only the length of the third field is checked: it needs the eight characters of its tag,
    // whatever they are. So ",,12345678" is complete, an empty third field is not, and a password
    // may still be missing behind the tag.
    const QList<std::pair<QByteArray, bool>> cases{
        {"LOGINbob", false},
        {"LOGINbob,COMPUTERIP1.2.3.4", false},
        {"LOGINbob,COMPUTERIP1.2.3.4,", false},
        {"LOGINbob,COMPUTERIP1.2.3.4,PASSWOR", false},
        {"LOGINbob,COMPUTERIP1.2.3.4,PASSWORD", true},
        {"LOGINbob,COMPUTERIP1.2.3.4,PASSWORDx", true},
        {",,12345678", true},
    };
    for (const auto &[data, complete] : cases)
        EXPECT_EQ(RequestHandlerQueue::isComplete(data), complete) << data.constData();
}

TEST(LoginMinutes, FollowTheAccountsTwoNumbers)
{
    struct Case {
        double initialTime, timeLeft;
        std::optional<qint64> minutes;
    };
    // A number above 0 is the minutes to run, 0 means open-ended and no value means refused.
    // Minutes come out only when both numbers are above 0, and refusal only when both are 0.
    // Halves go to the even neighbour: 45.5 gives 46 and 44.5 gives 44.
    const QList<Case> cases{
        {60, 45, 45}, {60, 45.5, 46}, {60, 44.5, 44}, {60, 0, 0}, {60, -5, 0},
        {0, 30, 0},   {0, -3, 0},     {0, 0, std::nullopt}, {-1, 10, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RequestHandler::loginMinutes(c.initialTime, c.timeLeft), c.minutes)
            << c.initialTime << " / " << c.timeLeft;
    }
}

// --- Member credit ----------------------------------------------------------------------------

struct CreditCase {
    const char *name;
    const char *credit; // MEMBER_CREDIT_MINUTES; nothing: no such variable
    // The account to insert. Its name and password also make up the request.
    Member member;
    QByteArray reply;
    double setMin; // of the station afterwards; 0: not started
};

void PrintTo(const CreditCase &c, std::ostream *os)
{
    *os << c.name;
}

// As with Replies, each case starts from a new fixture, so a limit set in one is not seen by the
// others.
class CreditLogins : public RequestListenerTest, public ::testing::WithParamInterface<CreditCase>
{
};

TEST_P(CreditLogins, LimitHowFarAMemberWithoutMinutesRunsIntoDebt)
{
    const CreditCase &c = GetParam();
    // Only a null pointer skips this. The blank text is stored as the variable's value, so that
    // case shows that a blank limit acts like a missing one.
    if (c.credit)
        f.setVariable(u"MEMBER_CREDIT_MINUTES"_s, QString::fromLatin1(c.credit));
    addMember(c.member);
    const QByteArray request = "LOGIN" + c.member.name.toLatin1() + ",COMPUTERIP127.0.0.5,PASSWORD"
                               + c.member.password.toLatin1();
    EXPECT_EQ(ask(request), std::optional<QByteArray>(c.reply));
    // A refused login leaves the station's SETMIN as SetUp made it, and that reads as 0.
    EXPECT_DOUBLE_EQ(row(pc05)[u"SETMIN"_s].toDouble(), c.setMin);
}

// Ten minutes in debt. With a credit of 30 she has 20 left to run, and with a credit of 10 nothing
// is left and she is refused.
const Member EVE{u"eve"_s, u"pw"_s, 60, -10};

// The limit matters just for members who had initial time and have no minutes left. At a credit of
// 0, BOB still gets his 45 and DEE, without initial time, still runs open-ended, while ANN and EVE
// are refused.
INSTANTIATE_TEST_SUITE_P(
    RequestListener, CreditLogins,
    ::testing::Values(
        CreditCase{"no_limit_open_ended", nullptr, ANN, "PASSWORDpw,START999999", 999999},
        CreditCase{"blank_limit_open_ended", " ", EVE, "PASSWORDpw,START999999", 999999},
        CreditCase{"no_credit_refused", "0", ANN, REFUSAL, 0},
        CreditCase{"no_credit_in_debt_refused", "0", EVE, REFUSAL, 0},
        CreditCase{"credit_given", "30", ANN, "PASSWORDpw,START30", 30},
        CreditCase{"credit_left_after_debt", "30", EVE, "PASSWORDpw,START20", 20},
        CreditCase{"credit_used_up", "10", EVE, REFUSAL, 0},
        CreditCase{"minutes_left_unchanged", "0", BOB, "PASSWORDsecret,START45", 45},
        CreditCase{"no_time_limit_unchanged", "0", DEE, "PASSWORDpw,START999999", 999999}),
    [](const ::testing::TestParamInfo<CreditCase> &info) { return std::string(info.param.name); });

} // namespace
