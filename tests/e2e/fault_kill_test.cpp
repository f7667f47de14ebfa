// `kuv --headless` killed (SIGKILL) while eight stations log out or log in at once, then
// started again on the same café database: every usage is either recorded once (the station
// stopped) or still running (taken up again at the start), never lost and never both; a login
// leaves a station either wholly in use by its member or wholly free.

#include "common/passwordhash.h"
#include "common/ports.h"
#include "common/protocolrequest.h"
#include "server/core/db/sqlrunner.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QVariantMap>

#include <csignal>
#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Runs the server as a child process on a temporary café, kills it while requests from eight
// loopback addresses are under way, and reads the tables directly afterwards. A round sets the
// tables to a known state, starts the server, calls sendAllAndKill and then restartKuv, and checks
// the rows once no server is running. The rounds of a test share one database, so the reset at the
// start of a round has to clear what the round before left. One index ties together a station's
// address, its number and its member.
const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int STATIONS = 8;
constexpr int WAIT_MS = 20000;
// Kill points: after the first reply, or this many milliseconds after the requests went out.
const int KILL_DELAYS_MS[] = {-1, 0, 5, 20};

QHostAddress stationAddress(int i)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(21 + i));
}

// Pads to two digits, so index 0 gives PC01. The SQL in startUsages takes the number from the
// third character on and relies on this form.
QString pcNo(int i)
{
    return u"PC%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
}

QString memberName(int i)
{
    return u"m%1"_s.arg(i + 1);
}

class KilledServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        QList<QHostAddress> addresses;
        for (int i = 0; i < STATIONS; ++i) {
            addresses.append(stationAddress(i));
            // The 45 minutes left are what the login test later expects as the station's SETMIN.
            exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, 45, 60)"_s,
                 {memberName(i), hashPassword(u"pw"_s)});
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo(i), stationAddress(i).toString()});
        }
        ASSERT_TRUE(chooseFreePortOffset(SERVER, addresses));
    }

    void startKuv()
    {
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    // Sends a request of `kind` for its member from every station at once and kills kuv at
    // `delayMs` (-1: as soon as the first reply arrived).
    void sendAllAndKill(ProtocolRequest::Kind kind, int delayMs)
    {
        // All connections are made before the first request is written, so that connecting does
        // not spread the requests out and the kill falls among them.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < STATIONS; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            // The server sees the request come from the station's own address; port 0 lets the
            // system choose the local port.
            ASSERT_TRUE(socket->bind(stationAddress(i), 0));
            socket->connectToHost(SERVER, quint16(port(PortId::Request)));
            ASSERT_TRUE(socket->waitForConnected(WAIT_MS));
            sockets.push_back(std::move(socket));
        }
        for (int i = 0; i < STATIONS; ++i) {
            sockets[size_t(i)]->write(
                ProtocolRequest{kind, memberName(i), stationAddress(i).toString(), u"pw"_s}.build());
            // Hands the bytes to the system now; with a delay of 0 nothing else would send them
            // before the kill.
            sockets[size_t(i)]->flush();
        }
        if (delayMs < 0) {
            // The result is not checked: without a reply the kill follows after WAIT_MS all the
            // same.
            ProgramProcess::waitUntil(
                [&] {
                    for (const auto &s : sockets) {
                        if (s->bytesAvailable() > 0)
                            return true;
                    }
                    return false;
                },
                WAIT_MS);
        } else if (delayMs > 0) {
            // The condition is never met, so this is a plain pause of delayMs. A delay of 0 takes
            // neither branch and kills at once.
            ProgramProcess::waitUntil([] { return false; }, delayMs);
        }
        m_kuv->sendSignal(SIGKILL);
        // An orderly end gives 0, as in restartKuv; asking for -2 makes the test fail if the
        // server had already ended that way before the signal.
        ASSERT_EQ(m_kuv->waitForExit(), -2);
    }

    // kuv started again and stopped, so its start-up checks have run over the tables.
    void restartKuv()
    {
        startKuv();
        m_kuv->sendSignal(SIGTERM);
        EXPECT_EQ(m_kuv->waitForExit(), 0) << m_kuv->standardError().toStdString();
    }

    void startUsages()
    {
        // Ten minutes into a usage of 45, each station with its own member.
        const QString start = QDateTime::currentDateTime().addSecs(-600).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        // The figures agree with the start time: 10 of 45 minutes used leave 35. The member comes
        // from the station number, PC01 giving 'm1', which equals memberName(0).
        exec(u"UPDATE PC SET START = ?, USED = 10, SETMIN = 45, REMAIN = 35, RATEPERHOUR = 30, "
             "MEMBERFLAG = 1, STATUS = 'STARTED', MEMBER = 'm' || CAST(SUBSTR(PCNO, 3) AS INTEGER)"_s,
             {start});
        // Records of the previous round would otherwise be counted as this round's.
        exec(u"DELETE FROM ACCOUNTING"_s);
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    // Gives the first row by column name, in upper case because databases differ in the case they
    // report. Without a row the map is empty and its values read as empty text or 0.
    QVariantMap rowOf(const QString &sql, const QVariantList &values = {})
    {
        auto query = runQuery(cafe.db(), sql, values);
        EXPECT_TRUE(query) << query.error().toStdString();
        QVariantMap row;
        if (query && query->next()) {
            const QSqlRecord record = query->record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i).toUpper(), query->value(i));
        }
        return row;
    }

    // Declared before m_kuv, so the server process object is destroyed while the café's folder
    // still exists.
    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
};

TEST_F(KilledServerTest, ALogoutCutShortIsRecordedOnceOrStillRunning)
{
    for (const int delay : KILL_DELAYS_MS) {
        SCOPED_TRACE(delay);
        startUsages();
        startKuv();
        sendAllAndKill(ProtocolRequest::Kind::Logout, delay);
        restartKuv();
        int recorded = 0;
        for (int i = 0; i < STATIONS; ++i) {
            SCOPED_TRACE(pcNo(i).toStdString());
            const qint64 records
                = rowOf(u"SELECT COUNT(*) AS N FROM ACCOUNTING WHERE PCNO = ?"_s, {pcNo(i)})[u"N"_s].toLongLong();
            const QVariantMap station = rowOf(u"SELECT * FROM PC WHERE PCNO = ?"_s, {pcNo(i)});
            const bool running = station[u"STATUS"_s].toString() == u"STARTED"_s;
            // One record with the station stopped gives 1, as does no record with it running. A
            // lost usage gives 0, one both recorded and running gives 2.
            EXPECT_EQ(records + (running ? 1 : 0), 1) << station[u"STATUS"_s].toString().toStdString();
            if (running) {
                EXPECT_EQ(station[u"MEMBER"_s].toString(), memberName(i));
            }
            recorded += int(records);
        }
        // Not a check: it reports how many logouts got through before the kill, for instance under
        // recorded_at_20.
        RecordProperty("recorded_at_" + std::to_string(delay), recorded);
    }
}

TEST_F(KilledServerTest, ALoginCutShortLeavesTheStationWhollyInUseOrWhollyFree)
{
    for (const int delay : KILL_DELAYS_MS) {
        SCOPED_TRACE(delay);
        exec(u"UPDATE PC SET START = NULL, USED = 0, SETMIN = 0, REMAIN = 0, MEMBER = '', MEMBERFLAG = 0, "
             "STATUS = 'STOP'"_s);
        startKuv();
        sendAllAndKill(ProtocolRequest::Kind::Login, delay);
        restartKuv();
        for (int i = 0; i < STATIONS; ++i) {
            SCOPED_TRACE(pcNo(i).toStdString());
            const QVariantMap station = rowOf(u"SELECT * FROM PC WHERE PCNO = ?"_s, {pcNo(i)});
            if (station[u"STATUS"_s].toString() == u"STARTED"_s) {
                // A started station must have its member, minutes and start time together. The
                // members' time is not reset between rounds, so 45 is expected after earlier kills
                // too.
                EXPECT_EQ(station[u"MEMBER"_s].toString(), memberName(i));
                EXPECT_EQ(station[u"SETMIN"_s].toDouble(), 45);
                EXPECT_FALSE(station[u"START"_s].isNull());
            } else {
                // A station that is not started but names the member would be a login half
                // written.
                EXPECT_NE(station[u"MEMBER"_s].toString(), memberName(i));
            }
        }
        // Logging in must not create a usage record, nor may a kill cost a member's row.
        EXPECT_EQ(rowOf(u"SELECT COUNT(*) AS N FROM ACCOUNTING"_s)[u"N"_s].toLongLong(), 0);
        EXPECT_EQ(rowOf(u"SELECT COUNT(*) AS N FROM MEMBERS"_s)[u"N"_s].toLongLong(), STATIONS);
    }
}

} // namespace
