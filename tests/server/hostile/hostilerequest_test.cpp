// Hostile texts in the stations' requests to the request listener (real connections on
// 127.0.0.x): a member whose name and password hold them logs in with them exactly as
// typed, the same texts used as an attack are refused, and no table is changed beyond what
// the request itself does.

#include "hostiletexts.h"

#include "common/protocoltext.h"
#include "server/comms/requesthandler.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/sqldialect.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/people/administratorsview.h"
#include "server/people/memberrecord.h"
#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString SERVER_IP = u"127.0.0.1"_s;
const QHostAddress PC05(u"127.0.0.5"_s);
constexpr int WAIT_MS = 5000;
constexpr int NO_REPLY_MS = 300;
const QByteArray REFUSAL = "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0";

class HostileRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(administrators.openEveryone());
        ASSERT_TRUE(listener.StartServer(0, SERVER_IP));
        pc05 = f.addStation(u"PC05"_s, u"127.0.0.5"_s, {{PcColumn::STATUS, StationStatus::STOP}});
        addMember(u"bob"_s, u"secret"_s);
    }

    void addMember(const QString &name, const QString &password)
    {
        const std::optional<QVariant> stored = MemberTable::storedPassword(password);
        ASSERT_TRUE(stored.has_value());
        QString error;
        ASSERT_TRUE(MemberTable::insert(f.cafe.db(), {name, *stored, 45, 60}, &error)) << error.toStdString();
    }

    // The request sent from PC05 and the reply; nothing when none came.
    std::optional<QByteArray> ask(const QByteArray &request)
    {
        QTcpSocket socket;
        EXPECT_TRUE(socket.bind(PC05, 0));
        socket.connectToHost(QHostAddress(SERVER_IP), quint16(listener.ServerPort()));
        EXPECT_TRUE(socket.waitForConnected(WAIT_MS));
        QSignalSpy arrived(&listener, &Server::DataArrival);
        QSignalSpy over(&queue, &RequestHandlerQueue::requestOver);
        socket.write(request);
        socket.flush();
        EXPECT_TRUE(arrived.wait(WAIT_MS));
        // A login's password is checked on a worker: the reply follows once it is over. A
        // request refused unread closes its connection instead.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !over.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
        QSignalSpy replied(&socket, &QTcpSocket::readyRead);
        if (socket.bytesAvailable() == 0 && !replied.wait(NO_REPLY_MS))
            return std::nullopt;
        return socket.readAll();
    }

    // What the operator was told about failed requests.
    QString notices() const
    {
        QStringList texts;
        for (const RecordingPrompter::Message &notice : f.prompter.notices())
            texts.append(notice.text);
        return texts.join(u'|');
    }

    static QByteArray request(const char *keyword, const QString &value, const QString &address,
                              const QString &password)
    {
        return keyword + toWire(value + u",COMPUTERIP"_s + address + u",PASSWORD"_s + password);
    }

    qint64 count(const char *table) const
    {
        return f.rowOf(u"SELECT COUNT(*) AS N FROM "_s + QLatin1String(table), {})[u"N"_s].toLongLong();
    }

    // Every table a request could reach, as row counts.
    QList<qint64> tableSizes() const
    {
        return {count("MEMBERS"), count("PC"), count("ACCOUNTING"), count("USERS")};
    }

    StationFixture f;
    AdministratorsView administrators{f.cafe.db()};
    RequestHandler handler{f.context, f.operations, administrators.rows()};
    Server listener;
    RequestHandlerQueue queue{listener, handler};
    qint64 pc05 = 0;
};

class HostileMember : public HostileRequestTest, public ::testing::WithParamInterface<HostileText>
{
};

// A single quote in a login's name or password is refused before any lookup, with a message
// to the operator and no reply; any other text logs in as typed.
bool refusedAtOnce(const QString &text)
{
    return text.contains(u'\'');
}

TEST_P(HostileMember, LogsInWithNameAndPasswordAsTypedAndIsStoredAsTyped)
{
    const QString text = GetParam().text;
    addMember(text, text);
    const QList<qint64> before = tableSizes();
    const std::optional<QByteArray> reply = ask(request("LOGIN", text, u"127.0.0.5"_s, text));
    if (refusedAtOnce(text)) {
        EXPECT_EQ(reply, std::nullopt);
        EXPECT_TRUE(notices().contains(u"A user name or password holds a quote"_s)) << notices().toStdString();
        EXPECT_EQ(f.station(pc05)[u"STATUS"_s].toString(), StationStatus::STOP);
        EXPECT_EQ(tableSizes(), before);
        return;
    }
    EXPECT_EQ(reply, QByteArray("PASSWORD" + toWire(text) + ",START45"));
    EXPECT_EQ(f.station(pc05)[u"MEMBER"_s].toString(), text);
    EXPECT_EQ(f.station(pc05)[u"STATUS"_s].toString(), StationStatus::STARTED);
    EXPECT_EQ(tableSizes(), before);

    f.clock.setNow(f.clock.now().addSecs(10 * 60));
    f.operations.Tick();
    EXPECT_EQ(ask(request("LOGOU", text, u"127.0.0.5"_s, {})), QByteArray("LOGOUTKO,WAAYLANG"));
    const QList<QVariantMap> usages = f.usageRecords();
    ASSERT_EQ(usages.size(), 1);
    EXPECT_EQ(usages.first()[u"MEMBER"_s].toString(), text);
    EXPECT_EQ(f.station(pc05)[u"STATUS"_s].toString(), StationStatus::STOP);
}

TEST_P(HostileMember, AsAnAttackOnAnotherMemberIsRefusedAndChangesNothing)
{
    const QString text = GetParam().text;
    const QList<qint64> before = tableSizes();
    const QVariantMap station = f.station(pc05);
    const std::optional<QByteArray> refusal
        = refusedAtOnce(text) ? std::nullopt : std::optional<QByteArray>(REFUSAL);
    EXPECT_EQ(ask(request("LOGIN", text, u"127.0.0.5"_s, u"secret"_s)), refusal);
    EXPECT_EQ(ask(request("LOGIN", u"bob"_s, u"127.0.0.5"_s, text)), refusal);
    EXPECT_EQ(ask(request("REQUE", text, u"127.0.0.5"_s, text)), QByteArray("REQUESTM,WAAYLANG"));
    // A station number that is not the sender's own: no answer at all.
    EXPECT_EQ(ask(request("LOGOU", u"bob"_s, u"127.0.0.5"_s + text, {})), std::nullopt);
    EXPECT_EQ(tableSizes(), before);
    QVariantMap after = f.station(pc05);
    // The request for minutes is noted in the status, as typed, up to its tenth character.
    EXPECT_EQ(after.take(u"STATUS"_s).toString(), u"RQ"_s + text.left(10));
    QVariantMap was = station;
    was.remove(u"STATUS"_s);
    EXPECT_EQ(after, was);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileMember, ::testing::ValuesIn(hostileTexts()),
                         [](const auto &info) { return hostileName(info); });

// Requests travel in ISO-8859-1: letters outside it arrive as "?", so a member named in
// another script cannot log in from a station, and nobody logs in as that member either.
TEST_F(HostileRequestTest, TextOutsideLatin1ArrivesAsQuestionMarksAndIsRefused)
{
    const QString name = u"\u0417\u043e\u044f \u674e"_s;
    addMember(name, name);
    addMember(u"??? ?"_s, u"other"_s);
    const QList<qint64> before = tableSizes();
    EXPECT_EQ(ask(request("LOGIN", name, u"127.0.0.5"_s, name)), REFUSAL);
    EXPECT_EQ(ask(request("LOGIN", u"??? ?"_s, u"127.0.0.5"_s, name)), REFUSAL);
    EXPECT_EQ(f.station(pc05)[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_EQ(tableSizes(), before);
}

// Another program holding the database locked past the wait for it: the login is not
// answered, the operator is told, nothing is half written, and once the lock is gone the
// same login works.
TEST_F(HostileRequestTest, ALoginWhileTheDatabaseIsLockedIsReportedAndTheNextWorks)
{
    const QString connection = u"hostile-locker"_s;
    {
        QString error;
        QSqlDatabase locker = openCafeDatabase(connection, f.cafe.databasePath(), f.cafe.folder(), &error);
        ASSERT_TRUE(locker.isValid()) << error.toStdString();
        QSqlQuery lock(locker);
        if (engineOf(locker) == SqlEngine::Postgres) {
            ASSERT_TRUE(lock.exec(u"BEGIN"_s));
            ASSERT_TRUE(lock.exec(u"LOCK TABLE PC, MEMBERS IN ACCESS EXCLUSIVE MODE"_s))
                << lock.lastError().text().toStdString();
        } else {
            ASSERT_TRUE(lock.exec(u"BEGIN EXCLUSIVE"_s)) << lock.lastError().text().toStdString();
        }
        EXPECT_EQ(ask(request("LOGIN", u"bob"_s, u"127.0.0.5"_s, u"secret"_s)), std::nullopt);
        ASSERT_TRUE(lock.exec(u"ROLLBACK"_s));
    }
    closeDatabase(connection);
    EXPECT_TRUE(notices().contains(u"Database error"_s)) << notices().toStdString();
    EXPECT_EQ(f.station(pc05)[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_EQ(ask(request("LOGIN", u"bob"_s, u"127.0.0.5"_s, u"secret"_s)), QByteArray("PASSWORDsecret,START45"));
}

TEST_F(HostileRequestTest, ARequestLargerThanAnyIsSetAsideAndTheNextIsAnswered)
{
    const QList<qint64> before = tableSizes();
    EXPECT_EQ(ask(request("LOGIN", QString(5000, u'A'), u"127.0.0.5"_s, u"secret"_s)), std::nullopt);
    EXPECT_EQ(tableSizes(), before);
    EXPECT_EQ(ask(request("LOGIN", u"bob"_s, u"127.0.0.5"_s, u"secret"_s)),
              QByteArray("PASSWORDsecret,START45"));
}

} // namespace
