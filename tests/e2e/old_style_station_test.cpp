// `kuv --headless` beside two stations on 127.0.0.x: an old-style one (a plain UDP listener
// that never reports nor acknowledges) and one that reports and acknowledges. The old one
// gets every command once, plain, and is never sent one again; the API shows its link
// `unknown`. The other's commands come numbered, are acknowledged and so not sent again,
// and the API shows its link, what it shows, when it was heard and its clock.

#include "common/ports.h"
#include "common/protocolnumberedcommand.h"
#include "common/protocolstatereport.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSqlError>
#include <QSqlQuery>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Plays both stations inside the test and watches how the server treats them over UDP and through
// its HTTP API. Each Station owns a socket on a thread of its own, records what arrives and, if
// told to, acknowledges numbered commands from there. The fixture sets up the café, starts the
// server and logs in, keeping the cookie and token that later calls send. The test lets one
// station report itself, gives both the same commands, waits out the resend times and then
// compares what was received with what the API lists.
const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress OLD_STATION(u"127.0.0.2"_s);
const QHostAddress NEW_STATION(u"127.0.0.3"_s);
constexpr int WAIT_MS = 20000;
// Long enough for the first three resends (1, 3 and 7 s after a send) to be due.
constexpr int RESEND_WINDOW_WATCHED_MS = 8000;

// A station program's command socket, keeping what arrives; it also sends from there. It
// runs on a thread of its own, so it answers at once while the test waits for an HTTP answer.
class Station
{
public:
    // Returns after the socket has been opened on the station's thread, so bound() is settled and
    // datagrams are being kept from then on.
    explicit Station(const QHostAddress &address, bool acknowledges)
        : m_acknowledges(acknowledges)
    {
        // Calls queued to m_context now run on m_thread; this is how the other methods reach the
        // socket from the test's thread.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_context, [this, address] { open(address); }, Qt::BlockingQueuedConnection);
    }

    ~Station()
    {
        // The socket must be deleted on the thread it lives in, and while that thread's event loop
        // still runs: after quit() this blocking call would never return.
        QMetaObject::invokeMethod(&m_context, [this] { m_socket.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it is still running.
        m_thread.wait();
    }

    // Needs no lock: m_bound is written once, before the constructor returns.
    bool bound() const { return m_bound; }
    // Hands out a copy made under the lock, since datagrams may arrive while the test looks at the
    // list.
    QList<QByteArray> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

    // For the test's thread: it blocks until the datagram has been written. Called on the
    // station's own thread it would deadlock, so arrived() uses send() directly.
    void say(const QByteArray &datagram)
    {
        QMetaObject::invokeMethod(&m_context, [this, datagram] { send(datagram); }, Qt::BlockingQueuedConnection);
    }

private:
    void open(const QHostAddress &address)
    {
        // Created here and not in the constructor's thread, so that the socket belongs to the
        // thread whose event loop serves it.
        m_socket = std::make_unique<QUdpSocket>();
        m_bound = m_socket->bind(address, port(PortId::ClientCommand));
        QObject::connect(m_socket.get(), &QUdpSocket::readyRead, [this] {
            // readyRead is not emitted again while a datagram is left unread, so the queue is
            // emptied each time.
            while (m_socket->hasPendingDatagrams())
                arrived(m_socket->receiveDatagram().data());
        });
    }

    void send(const QByteArray &datagram)
    {
        // Sent from the command socket, so the server sees the station's own address as the
        // sender.
        m_socket->writeDatagram(datagram, SERVER, port(PortId::ServerCommand));
    }

    // A station that acknowledges answers each numbered command at once.
    void arrived(const QByteArray &datagram)
    {
        {
            // The lock covers the list alone and is released before the acknowledgement goes out.
            QMutexLocker lock(&m_mutex);
            m_received.append(datagram);
        }
        if (!m_acknowledges)
            return;
        // A plain command does not parse as numbered and gets no answer, even from a station that
        // acknowledges.
        if (const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram))
            send(CommandAcknowledgement{numbered->number}.build());
    }

    const bool m_acknowledges;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QUdpSocket> m_socket;
    bool m_bound = false;
    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
};

// Each test gets its own café, server process and login session.
class OldStyleStationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // First of all, because the stations, the web address below and the server depend on the
        // chosen ports.
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {OLD_STATION, NEW_STATION}));
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        for (const auto &[pcNo, ip] : {std::pair{u"PC01"_s, OLD_STATION}, {u"PC02"_s, NEW_STATION}})
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                 u"VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo, ip.toString()});
        exec(u"INSERT INTO INITVAR (ID, VAL) VALUES ('RATEPERHR', '20')"_s);
        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
        web = HttpExchange{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        logIn();
    }

    // A failed ASSERT leaves this method but not SetUp(), which runs on; gtest then skips the test
    // body because a fatal failure was recorded.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(cafe.db());
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant &value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // Must succeed before post() or stationOnList(), which send the cookie kept here.
    void logIn()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"user"_s, u"admin"_s},
                                                          {u"password"_s, TempCafe::ADMIN_PASSWORD}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer answer = web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const QByteArray cookie = answer.headers.value("set-cookie");
        // Keeps the name and value and drops the attributes: `a=b; Path=/` becomes `a=b`.
        m_cookie = cookie.left(cookie.indexOf(';'));
        m_csrf = answer.json().object().value(u"csrf"_s).toString().toLatin1();
    }

    // Without a body it posts an empty JSON object. A wrong status is recorded, but the test goes
    // on, so later checks show their own failures too.
    void post(const QByteArray &path, const QJsonObject &body = {})
    {
        const HttpAnswer answer = web.send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                           {{"Cookie", m_cookie}, {"X-CSRF-Token", m_csrf},
                                            {"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 200) << path.toStdString() << " " << answer.body.toStdString();
    }

    // Asks the server afresh on each call, which lets it serve as a polling condition; a station
    // not on the list gives an empty object.
    QJsonObject stationOnList(const QString &pcNo)
    {
        const HttpAnswer answer = web.send("GET", "/api/v1/stations", {}, {{"Cookie", m_cookie}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        for (const QJsonValue &station : answer.json().array()) {
            if (station[u"pcno"_s].toString() == pcNo)
                return station.toObject();
        }
        return {};
    }

    // Takes the number off numbered commands and leaves plain ones whole, so both stations can be
    // compared with one list. It hides whether a number was there; the test checks that apart.
    static QList<QByteArray> commandsIn(const QList<QByteArray> &datagrams)
    {
        QList<QByteArray> commands;
        for (const QByteArray &datagram : datagrams) {
            const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram);
            commands.append(numbered ? numbered->command : datagram);
        }
        return commands;
    }

    // Declared before the server's process object and so destroyed after it.
    TempCafe cafe;
    std::unique_ptr<ProgramProcess> kuv;
    HttpExchange web;
    QByteArray m_cookie;
    QByteArray m_csrf;
};

TEST_F(OldStyleStationTest, OldStationGetsEachCommandOnceAndShowsLinkUnknown)
{
    Station old(OLD_STATION, false);
    Station reporting(NEW_STATION, true);
    ASSERT_TRUE(old.bound() && reporting.bound());
    StationStateReport report;
    // The current time, so that the clock offset checked at the end should be close to 0.
    report.clockMs = QDateTime::currentMSecsSinceEpoch();
    reporting.say(report.build());
    // The commands wait until the server has taken in the report, because the test expects numbers
    // for a station already known to report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stationOnList(u"PC02"_s)[u"link"_s] == u"online"_s; }, WAIT_MS));

    for (const char *pcNo : {"PC01", "PC02"}) {
        const QByteArray path = "/api/v1/stations/" + QByteArray(pcNo);
        post(path + "/command", {{u"command"_s, u"refresh"_s}}); // sent to idle stations only
        post(path + "/start", {{u"minutes"_s, 30}});
        post(path + "/stop");
    }
    // A fixed wait, since only watching can show that nothing more comes. LOCK goes out last, and
    // even its third resend, 7 s later, would fall within the 8 s.
    QTest::qWait(RESEND_WINDOW_WATCHED_MS);

    const QList<QByteArray> once{"REFRESH", "START30", "LOCK"};
    // Comparing the raw datagrams checks order, count and plain form in one go: a resend would add
    // an entry, a number would change one.
    EXPECT_EQ(old.received(), once) << "plain, each once";
    EXPECT_EQ(commandsIn(reporting.received()), once) << "numbered, acknowledged, not sent again";
    EXPECT_TRUE(std::ranges::all_of(reporting.received(), [](const QByteArray &d) {
        return NumberedCommand::parse(d).has_value();
    }));

    const QJsonObject unknown = stationOnList(u"PC01"_s);
    EXPECT_EQ(unknown[u"link"_s].toString(), u"unknown"_s);
    // The fields must be present and null: a missing key reads as undefined, for which isNull() is
    // false.
    for (const QString &field : {u"link_reason"_s, u"shows"_s, u"last_heard"_s, u"clock_offset_seconds"_s})
        EXPECT_TRUE(unknown[field].isNull()) << field.toStdString();

    const QJsonObject heard = stationOnList(u"PC02"_s);
    EXPECT_EQ(heard[u"link"_s].toString(), u"online"_s);
    EXPECT_TRUE(heard[u"link_reason"_s].isNull());
    EXPECT_EQ(heard[u"shows"_s].toString(), u"locked"_s);
    EXPECT_TRUE(QDateTime::fromString(heard[u"last_heard"_s].toString(), Qt::ISODate).isValid());
    // A value that is null, missing or not a whole number reads as 99 and fails the limit of 2.
    EXPECT_LE(std::abs(heard[u"clock_offset_seconds"_s].toInteger(99)), 2);
}

} // namespace
