// A large monthly report asked for through the API of `kuv --headless` while a member logs
// in at a station: the report is made off the event loop, so the station's login is answered
// while the report is still being made, and the report follows whole. Judged by the order of
// the answers, never by how long they take.

#include "common/passwordhash.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/orderedexchanges.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpSocket>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.5"_s);
// Where a member logs in before the report, for the record of a login's time alone.
const QHostAddress QUIET_STATION(u"127.0.0.6"_s);
constexpr int STATIONS = 1000;
constexpr int USAGE_RECORDS = 50000;
constexpr int WAIT_MS = 120000;

// One connection to a listener and what came back on it, with its place among the answers.
class ReportWhileLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        fillMonth();
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION, QUIET_STATION}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    // A month of many stations' usage, and the station where the member logs in.
    void fillMonth()
    {
        SqlTransaction transaction(cafe.db());
        QSqlQuery station(cafe.db());
        ASSERT_TRUE(station.prepare(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                    "VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s));
        for (int i = 0; i < STATIONS; ++i) {
            station.addBindValue(u"PC%1"_s.arg(i + 1, 4, 10, QLatin1Char('0')));
            const QString ip = i == 0 ? STATION.toString()
                : i == 1              ? QUIET_STATION.toString()
                                      : u"10.0.%1.%2"_s.arg(i / 250).arg(i % 250);
            station.addBindValue(ip);
            ASSERT_TRUE(station.exec());
        }
        QSqlQuery usage(cafe.db());
        ASSERT_TRUE(usage.prepare(u"INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID, ADMIN, MEMBER, "
                                  "MEMBERFLAG) VALUES (?, ?, 60, 20, 1, 'admin', 'Anonymous', 0)"_s));
        const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
        for (int i = 0; i < USAGE_RECORDS; ++i) {
            usage.addBindValue(u"PC%1"_s.arg(i % STATIONS + 1, 4, 10, QLatin1Char('0')));
            usage.addBindValue(first.addSecs(qint64(i) * 50).toString(u"yyyy-MM-dd HH:mm:ss"_s));
            ASSERT_TRUE(usage.exec());
        }
        for (const QString &member : {u"bob"_s, u"cid"_s})
            ASSERT_TRUE(runStatement(cafe.db(), u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                                                "VALUES (?, ?, 600, 600)"_s,
                                     {member, hashPassword(u"secret"_s)}));
        ASSERT_TRUE(transaction.commit()) << transaction.error().toStdString();
    }

    // The API's session cookie of the chief administrator.
    QByteArray logInToApi()
    {
        const HttpExchange web{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        const QByteArray body = QJsonDocument(QJsonObject{{u"user"_s, u"admin"_s}, {u"password"_s, TempCafe::ADMIN_PASSWORD}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer answer = web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const QByteArray cookie = answer.headers.value("set-cookie");
        return cookie.left(cookie.indexOf(';'));
    }

    std::unique_ptr<Exchange> start(const QHostAddress &from, PortId target, const QByteArray &message,
                                    qsizetype wholeAt)
    {
        return m_exchanges.start(from, SERVER, port(target), target == PortId::Web, message, wholeAt, WAIT_MS);
    }

    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
    OrderedExchanges m_exchanges;
};

TEST_F(ReportWhileLoginTest, AStationsLoginIsAnsweredWhileAMonthlyReportIsBeingMade)
{
    const QByteArray accepted = "PASSWORDsecret,START600";
    QElapsedTimer loginClock;
    loginClock.start();
    const auto quiet = start(QUIET_STATION, PortId::Request,
                             "LOGINcid,COMPUTERIP" + QUIET_STATION.toString().toLatin1() + ",PASSWORDsecret",
                             accepted.size());
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return quiet->answeredAs > 0; }, WAIT_MS));
    EXPECT_EQ(quiet->received, accepted);
    // Told for the record, never asserted.
    std::printf("a login without a report was answered %.1f ms after it was sent\n",
                double(loginClock.nsecsElapsed()) / 1e6);

    const QByteArray cookie = logInToApi();
    const auto report = start(SERVER, PortId::Web,
                              "GET /api/v1/reports/all-income-per-computer.pdf?month=2026-01 HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n",
                              0);
    ASSERT_TRUE(m_kuv->waitForStderr(u"report job started: GET /api/v1/reports/all-income-per-computer.pdf"_s, WAIT_MS))
        << m_kuv->standardError().toStdString();

    loginClock.restart();
    const auto login = start(STATION, PortId::Request,
                             "LOGINbob,COMPUTERIP" + STATION.toString().toLatin1() + ",PASSWORDsecret",
                             accepted.size());
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return login->answeredAs > 0; }, WAIT_MS))
        << m_kuv->standardError().toStdString();
    std::printf("the login was answered %.1f ms after it was sent, while the report was being made\n",
                double(loginClock.nsecsElapsed()) / 1e6);
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return report->answeredAs > 0; }, WAIT_MS))
        << m_kuv->standardError().toStdString();

    EXPECT_EQ(login->received, accepted);
    EXPECT_LT(login->answeredAs, report->answeredAs);
    const HttpAnswer pdf = HttpExchange::parse(report->received);
    EXPECT_EQ(pdf.status, 200) << pdf.body.left(200).toStdString();
    EXPECT_TRUE(pdf.body.startsWith("%PDF"));
    EXPECT_TRUE(pdf.body.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(m_kuv->standardError().contains(u"report job done after"_s));
}

TEST_F(ReportWhileLoginTest, TheServerEndsOnSigtermWhileAReportIsBeingMade)
{
    const QByteArray cookie = logInToApi();
    const auto report = start(SERVER, PortId::Web,
                              "GET /api/v1/reports/all-income-per-computer.pdf?month=2026-01 HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n",
                              0);
    ASSERT_TRUE(m_kuv->waitForStderr(u"report job started:"_s, WAIT_MS)) << m_kuv->standardError().toStdString();
    m_kuv->sendSignal(SIGTERM);
    EXPECT_EQ(m_kuv->waitForExit(WAIT_MS), 0) << m_kuv->standardError().toStdString();
    EXPECT_FALSE(m_kuv->standardError().contains(u"report job done"_s)) << m_kuv->standardError().toStdString();
}

} // namespace
