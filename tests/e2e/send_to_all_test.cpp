// A command to every one of 200 stations through `kuv --headless`'s API: the stations are
// UDP listeners of this test on 127.0.0.2 - 127.0.0.201. Most of them acknowledge numbered
// commands, a few acknowledge but stay silent (the server sends again), a few were never heard
// (they get the command plain, once). Each command must reach every station within 5 s, the
// silent ones must be sent it again, and the time-keeping tick must go on meanwhile.

#include "common/ports.h"
#include "common/protocolnumberedcommand.h"
#include "server/core/db/sqlrunner.h"
#include "support/databasedump.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/eventloopwait.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int STATIONS = 200;
// Stations 0 .. SILENT_FROM-1 answer; SILENT_FROM .. NEVER_HEARD_FROM-1 acknowledge but stay
// silent; the rest never report.
constexpr int SILENT_FROM = 170;
constexpr int NEVER_HEARD_FROM = 185;
constexpr int TICK_MS = 1000;
constexpr qint64 REACH_ALL_MS = 5000;
// A station in use whose minutes the tick keeps counting: the moments of its updates are the
// moments of the ticks.
const QString WATCHED_PC = u"PC201"_s;

QHostAddress stationAddress(int i)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(2 + i));
}

QString pcNo(int i)
{
    return u"PC%1"_s.arg(i + 1, 3, 10, QLatin1Char('0'));
}

// A station program as far as commands go: it notes each command it is sent (numbered or
// plain) with the moment it came, and answers numbered ones unless it is silent.
class ListeningStation
{
public:
    ListeningStation(const QHostAddress &address, bool answers)
        : m_answers(answers)
    {
        m_bound = m_socket.bind(address, port(PortId::ClientCommand));
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { read(); });
    }

    bool bound() const { return m_bound; }
    // Tells the server this station acknowledges: an answer to no command of its own.
    void announce() { m_socket.writeDatagram(CommandAcknowledgement{0}.build(), SERVER, port(PortId::ServerCommand)); }
    void forget() { m_arrivals.clear(); }
    // When `command` first came, in ms of `clock`; -1 when it never came.
    qint64 firstArrival(const QByteArray &command) const
    {
        for (const auto &[at, text] : m_arrivals) {
            if (text == command)
                return at;
        }
        return -1;
    }
    int timesSent(const QByteArray &command) const
    {
        return int(std::count_if(m_arrivals.cbegin(), m_arrivals.cend(),
                                 [&](const auto &arrival) { return arrival.second == command; }));
    }

    static inline QElapsedTimer clock;

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram.data());
            m_arrivals.append({clock.elapsed(), numbered ? numbered->command : datagram.data()});
            if (numbered && m_answers)
                m_socket.writeDatagram(CommandAcknowledgement{numbered->number}.build(),
                                       datagram.senderAddress(), quint16(datagram.senderPort()));
        }
    }

    QUdpSocket m_socket;
    bool m_answers;
    bool m_bound = false;
    QList<std::pair<qint64, QByteArray>> m_arrivals;
};

struct Login {
    QByteArray cookie;
    QByteArray csrf;
};

class SendToAllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ticks are watched through a trigger written for SQLite.
        if (qgetenv("KUV_TEST_DATABASE") == "postgres")
            GTEST_SKIP() << "the ticks are watched through a SQLite trigger";
        ListeningStation::clock.start();
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        exec(u"UPDATE INITVAR SET VAL = ? WHERE ID = 'TIMERINTERVAL'"_s, {QString::number(TICK_MS)});
        for (int i = 0; i < STATIONS; ++i)
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo(i), stationAddress(i).toString()});
        exec(u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, RATEPERHOUR, MEMBER, MEMBERFLAG, STATUS) "
             "VALUES (?, ?, ?, 600, 10, 590, 30, '', 0, 'STARTED')"_s,
             {WATCHED_PC, stationAddress(STATIONS).toString(),
              QDateTime::currentDateTime().addSecs(-600).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
        exec(u"CREATE TABLE SENDTICKS (AT INTEGER)"_s);
        exec(u"CREATE TRIGGER SENDTICK AFTER UPDATE OF USED ON PC WHEN NEW.PCNO = '"_s + WATCHED_PC
             + u"' BEGIN INSERT INTO SENDTICKS VALUES (CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)); END"_s);
        QList<QHostAddress> addresses;
        for (int i = 0; i <= STATIONS; ++i)
            addresses.append(stationAddress(i));
        ASSERT_TRUE(chooseFreePortOffset(SERVER, addresses));
        for (int i = 0; i < STATIONS; ++i) {
            stations.push_back(std::make_unique<ListeningStation>(stationAddress(i), i < SILENT_FROM));
            ASSERT_TRUE(stations.back()->bound()) << stationAddress(i).toString().toStdString();
        }
        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
        web = HttpExchange{SERVER, port(PortId::Web), QHostAddress(), 20000};
        admin = logIn();
        for (int i = 0; i < NEVER_HEARD_FROM; ++i)
            stations[size_t(i)]->announce();
        ASSERT_TRUE(runUntil([&] { return heardStations() == NEVER_HEARD_FROM; }, 10000))
            << heardStations() << " stations heard";
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        ASSERT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    Login logIn()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"user"_s, u"admin"_s}, {u"password"_s, TempCafe::ADMIN_PASSWORD}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer answer = web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const QByteArray cookie = answer.headers.value("set-cookie");
        return {cookie.left(cookie.indexOf(';')), answer.json().object().value(u"csrf"_s).toString().toLatin1()};
    }

    HttpAnswer post(const QByteArray &path, const QJsonObject &body)
    {
        return web.send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                        {{"Cookie", admin.cookie}, {"X-CSRF-Token", admin.csrf}, {"Content-Type", "application/json"}});
    }

    // How many stations the server has heard from (they answered or reported).
    int heardStations()
    {
        const HttpAnswer answer = web.send("GET", "/api/v1/stations", {}, {{"Cookie", admin.cookie}});
        int heard = 0;
        for (const QJsonValue &station : answer.json().array())
            heard += station.toObject().value(u"last_heard"_s).isString() ? 1 : 0;
        return heard;
    }

    // The ticks' moments (ms since the epoch) from `fromMs` on.
    QList<qint64> ticksSince(qint64 fromMs)
    {
        QList<qint64> moments;
        for (const QString &at : queryTexts(cafe.db(), u"SELECT AT FROM SENDTICKS WHERE AT >= ? ORDER BY AT"_s,
                                            {fromMs}))
            moments.append(at.toLongLong());
        return moments;
    }

    TempCafe cafe;
    std::vector<std::unique_ptr<ListeningStation>> stations;
    std::unique_ptr<ProgramProcess> kuv;
    HttpExchange web;
    Login admin;
};

struct SendCase {
    const char *name;
    const char *command;
    QByteArray datagram;
};

TEST_F(SendToAllTest, ACommandToAllReachesEveryStationWithinSecondsWhileTheTickRuns)
{
    const SendCase cases[] = {
        {"freeze, a walk of Send Control", "freeze", "FREEZEALLWINDOW"},
        {"refresh, one send to each", "refresh", "REFRESH"},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (auto &station : stations)
            station->forget();
        const qint64 sentAtEpochMs = QDateTime::currentMSecsSinceEpoch();
        const qint64 sentAt = ListeningStation::clock.elapsed();

        const HttpAnswer answer = post("/api/v1/stations/command",
                                       {{u"command"_s, QString::fromLatin1(c.command)}, {u"stations"_s, u"all"_s}});

        ASSERT_EQ(answer.status, 202) << answer.body.toStdString();
        EXPECT_EQ(answer.json().object().value(u"stations"_s).toArray().size(), STATIONS + 1);
        const auto allReached = [&] {
            return std::all_of(stations.cbegin(), stations.cend(),
                               [&](const auto &station) { return station->firstArrival(c.datagram) >= 0; });
        };
        ASSERT_TRUE(runUntil(allReached, int(REACH_ALL_MS * 4)));
        qint64 lastArrival = 0;
        for (const auto &station : stations)
            lastArrival = qMax(lastArrival, station->firstArrival(c.datagram) - sentAt);
        std::cout << c.name << ": the last of " << STATIONS << " stations reached after " << lastArrival << " ms\n";
        EXPECT_LE(lastArrival, REACH_ALL_MS);

        // The silent stations are sent it again (1 s, then 2 s later); the others once.
        runUntil([] { return false; }, 3500);
        for (int i = 0; i < STATIONS; ++i) {
            const bool silent = i >= SILENT_FROM && i < NEVER_HEARD_FROM;
            const int sends = stations[size_t(i)]->timesSent(c.datagram);
            if (silent)
                EXPECT_GE(sends, 3) << pcNo(i).toStdString();
            else
                EXPECT_EQ(sends, 1) << pcNo(i).toStdString();
        }
        // The tick went on while the commands went out and their answers came back.
        EXPECT_GE(ticksSince(sentAtEpochMs).size(), 3);
    }
}

} // namespace
