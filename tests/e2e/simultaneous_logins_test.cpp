// Many members logging in at once against `kuv --headless`: each password is checked on a
// worker, so a station's login check and the web console are answered while the logins are
// still in flight, and every login gets its exact reply. A station that sends its login and
// hangs up at once has given up on it: nothing of it is carried out. Judged by the order in
// which the answers come, never by how long they take.

#include "common/passwordhash.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/orderedexchanges.h"
#include "support/programprocess.h"
#include "support/realhashcost.h"
#include "support/tempcafe.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>

#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int LOGINS = 24;
const QHostAddress CHECKING_STATION(u"127.0.0.60"_s);
const QHostAddress HANGING_UP_STATION(u"127.0.0.61"_s);
constexpr int WAIT_MS = 60000;
const QString PASSWORD = u"pw"_s;

QHostAddress stationAddress(int i)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(10 + i));
}

QString memberName(int i)
{
    return u"m%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
}

// One connection to a listener and what came back on it, with the moment it was over (its
// place among all the answers).
class SimultaneousLoginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        QList<QHostAddress> addresses{CHECKING_STATION, HANGING_UP_STATION};
        // The programs' own hash, so that the logins' checks take their real time.
        const QString hash = [] {
            const RealHashCost realCost;
            return hashPassword(PASSWORD);
        }();
        SqlTransaction transaction(cafe.db());
        for (int i = 0; i <= LOGINS; ++i) {
            // The last member is the one whose station hangs up.
            const QHostAddress address = i < LOGINS ? stationAddress(i) : HANGING_UP_STATION;
            exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, 600, 600)"_s,
                 {memberName(i), hash});
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {u"PC%1"_s.arg(i + 1), address.toString()});
            if (i < LOGINS)
                addresses.append(address);
        }
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('PCX', ?, 0, 0, 0, '', 'STOP')"_s,
             {CHECKING_STATION.toString()});
        ASSERT_TRUE(transaction.commit()) << transaction.error().toStdString();
        ASSERT_TRUE(chooseFreePortOffset(SERVER, addresses));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    std::unique_ptr<Exchange> start(const QHostAddress &from, PortId target, const QByteArray &message,
                                    qsizetype wholeAt)
    {
        return m_exchanges.start(from, SERVER, port(target), target == PortId::Web, message, wholeAt, WAIT_MS);
    }

    QString pcColumn(const QHostAddress &address, const QString &column)
    {
        auto query = runQuery(cafe.db(), u"SELECT "_s + column + u" FROM PC WHERE IP = ?"_s, {address.toString()});
        return query && query->next() ? query->value(0).toString() : u"(none)"_s;
    }

    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
    OrderedExchanges m_exchanges;
};

TEST_F(SimultaneousLoginsTest, LoginsInFlightHoldUpNeitherALoginCheckNorTheWebConsole)
{
    const QByteArray accepted = "PASSWORD" + PASSWORD.toLatin1() + ",START600";
    std::vector<std::unique_ptr<Exchange>> logins;
    for (int i = 0; i < LOGINS; ++i) {
        const QByteArray login = "LOGIN" + memberName(i).toLatin1() + ",COMPUTERIP"
                                 + stationAddress(i).toString().toLatin1() + ",PASSWORD" + PASSWORD.toLatin1();
        logins.push_back(start(stationAddress(i), PortId::Request, login, accepted.size()));
    }
    // A station that gives up on its login at once.
    {
        const QByteArray login = "LOGIN" + memberName(LOGINS).toLatin1() + ",COMPUTERIP"
                                 + HANGING_UP_STATION.toString().toLatin1() + ",PASSWORD" + PASSWORD.toLatin1();
        const auto gone = start(HANGING_UP_STATION, PortId::Request, login, 0);
        gone->socket->disconnectFromHost();
    }
    const QByteArray checked = "LOGMECHK,WAAYLANG";
    const auto check = start(CHECKING_STATION, PortId::Request,
                             "LOGMEx,COMPUTERIP" + CHECKING_STATION.toString().toLatin1() + ",PASSWORD",
                             checked.size());
    const auto page = start(SERVER, PortId::Web, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0);

    const auto allOver = [&] {
        if (check->answeredAs == 0 || page->answeredAs == 0)
            return false;
        for (const auto &login : logins) {
            if (login->answeredAs == 0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(ProgramProcess::waitUntil(allOver, WAIT_MS)) << m_kuv->standardError().toStdString();

    EXPECT_EQ(check->received, checked);
    EXPECT_TRUE(page->received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(page->received.contains("WEBPASSWORD"));
    int lastLogin = 0;
    for (int i = 0; i < LOGINS; ++i) {
        SCOPED_TRACE(memberName(i).toStdString());
        EXPECT_EQ(logins[i]->received, accepted);
        EXPECT_EQ(pcColumn(stationAddress(i), u"MEMBER"_s), memberName(i));
        lastLogin = std::max(lastLogin, logins[i]->answeredAs);
    }
    // Both were answered while logins were still waiting for theirs.
    EXPECT_LT(check->answeredAs, lastLogin);
    EXPECT_LT(page->answeredAs, lastLogin);

    // The login whose station hung up was dropped, not carried out.
    ASSERT_TRUE(m_kuv->waitForStderr(u"from "_s + HANGING_UP_STATION.toString() + u" dropped: the station hung up"_s, WAIT_MS))
        << m_kuv->standardError().toStdString();
    EXPECT_EQ(pcColumn(HANGING_UP_STATION, u"MEMBER"_s), QString());
    EXPECT_EQ(pcColumn(HANGING_UP_STATION, u"STATUS"_s), u"STOP"_s);
    EXPECT_TRUE(pcColumn(HANGING_UP_STATION, u"START"_s).isEmpty());
    auto timeLeft = runQuery(cafe.db(), u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = ?"_s, {memberName(LOGINS)});
    ASSERT_TRUE(timeLeft && timeLeft->next());
    EXPECT_EQ(timeLeft->value(0).toDouble(), 600);
}

} // namespace
