// The web console of a running `kuv --headless` on 127.0.0.1, spoken to over raw HTTPS: a
// web user logs in, starts a station and moves its usage to another one with Transfer, the
// stations (UDP sockets on 127.0.0.5 and 127.0.0.6) receive what the console's own actions
// send, and the rows show the usage on its new station.

#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress PC05(u"127.0.0.5"_s);
const QHostAddress PC06(u"127.0.0.6"_s);
constexpr int WAIT_MS = 20000;

// A station's command port: what the server sends it.
class StationPort
{
public:
    explicit StationPort(const QHostAddress &address)
    {
        EXPECT_TRUE(m_socket.bind(address, quint16(port(PortId::ClientCommand))));
    }

    // The next datagram, or empty text when none came in time.
    QByteArray next()
    {
        ProgramProcess::waitUntil([&] { return m_socket.hasPendingDatagrams(); }, WAIT_MS);
        if (!m_socket.hasPendingDatagrams())
            return {};
        QByteArray datagram(qsizetype(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(datagram.data(), datagram.size());
        return datagram;
    }

private:
    QUdpSocket m_socket;
};

class WebHeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        for (const auto &[pcNo, ip] : {std::pair{u"PC05"_s, PC05}, std::pair{u"PC06"_s, PC06}}) {
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR) "
                 "VALUES (?, ?, 45, 0, 0, '', 'STOP', 0)"_s,
                 {pcNo, ip.toString()});
        }
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {PC05, PC06}));
        pc05 = std::make_unique<StationPort>(PC05);
        pc06 = std::make_unique<StationPort>(PC06);
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    QVariant field(const QString &pcNo, const QString &column)
    {
        auto query = runQuery(cafe.db(), u"SELECT "_s + column + u" FROM PC WHERE PCNO = ?"_s, {pcNo});
        return query && query->next() ? query->value(0) : QVariant();
    }

    // Posts the form fields to the web listener and returns the whole answer.
    QByteArray post(const QByteArray &fields)
    {
        const HttpExchange web{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        const std::unique_ptr<QTcpSocket> socket = web.connectToServer();
        EXPECT_TRUE(socket);
        if (!socket)
            return {};
        socket->write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                      + QByteArray::number(fields.size()) + "\r\n\r\n" + fields);
        return readUntil(*socket, WAIT_MS, [](const QByteArray &) { return false; });
    }

    // The station page's fields for a button pressed on a station, with the session token.
    QByteArray press(const QByteArray &button, const QByteArray &fields)
    {
        static const QRegularExpression hidden(u"name='WEBPASSWORD' value='([^']*)'"_s);
        if (m_token.isEmpty()) {
            const QString page = QString::fromLatin1(
                post("WEBUSERNAME=admin&WEBPASSWORD=" + TempCafe::ADMIN_PASSWORD.toLatin1()));
            m_token = hidden.match(page).captured(1).toLatin1();
            EXPECT_FALSE(m_token.isEmpty()) << page.toStdString();
        }
        return post("ACTION=1&WEBUSERNAME=admin&WEBPASSWORD=" + m_token + "&SUBMIT=" + button + "&"
                    + fields);
    }

    TempCafe cafe;
    std::unique_ptr<StationPort> pc05;
    std::unique_ptr<StationPort> pc06;
    std::unique_ptr<ProgramProcess> m_kuv;
    QByteArray m_token;
};

TEST_F(WebHeadlessTest, StartThenTransferMoveTheUsageAndCommandBothStations)
{
    press("Start", "PCNO=PC05&ADDSELECT=0&ADDITIONAL=&RHPC05=30");
    EXPECT_EQ(pc05->next(), "START45");
    EXPECT_EQ(field(u"PC05"_s, u"STATUS"_s).toString(), u"STARTED"_s);
    EXPECT_EQ(field(u"PC05"_s, u"RATEPERHOUR"_s).toDouble(), 30);

    const QByteArray page = press("Transfer", "PCNO=PC05&TRANSFERCOMPUTER=PC06");
    EXPECT_EQ(pc05->next(), "LOCK");
    EXPECT_EQ(pc06->next(), "START45"); // the minutes that remain
    EXPECT_TRUE(field(u"PC05"_s, u"START"_s).isNull());
    EXPECT_EQ(field(u"PC05"_s, u"STATUS"_s).toString(), u"OPEN"_s);
    EXPECT_FALSE(field(u"PC06"_s, u"START"_s).isNull());
    EXPECT_EQ(field(u"PC06"_s, u"STATUS"_s).toString(), u"STARTED"_s);
    EXPECT_EQ(field(u"PC06"_s, u"RATEPERHOUR"_s).toDouble(), 30);
    // The page after the transfer offers the source, now free, and no longer the target.
    EXPECT_TRUE(page.contains("<option value='PC05'>PC05</option>")) << page.toStdString();
    EXPECT_FALSE(page.contains("<option value='PC06'>PC06</option>"));
    EXPECT_TRUE(m_kuv->waitForStderr(u"Computer transfer  -> PC05 to PC06"_s)) << m_kuv->standardError().toStdString();
}

TEST_F(WebHeadlessTest, TransferOfAnIdleStationChangesNothing)
{
    press("Transfer", "PCNO=PC05&TRANSFERCOMPUTER=PC06");
    press("Refresh", "");
    EXPECT_TRUE(field(u"PC06"_s, u"START"_s).isNull());
    EXPECT_FALSE(m_kuv->standardError().contains(u"Computer transfer"_s));
}

} // namespace
