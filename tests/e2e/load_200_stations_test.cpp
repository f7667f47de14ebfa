// One `kuv --headless` under the load of a café of 200 stations (127.0.0.2 - 127.0.0.201,
// each with its own member) that log in, ask for minutes and log out, over and over, for a
// minute, while an administrator's browser keeps the web console's station page up to
// date. Afterwards: every reply was one the protocol reads, every logout left exactly one
// usage record, the browser always got the whole page, and the time-keeping tick kept
// running. The figures are printed and kept as test properties; docs/reliability.md has
// those of the last run. It runs twice: with stations that speak unsigned to a café without
// a key, and with a café whose server and stations sign with its key.

#include "common/cafekey.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "support/databasedump.h"
#include "support/listenerports.h"
#include "support/loadstation.h"
#include "support/loopbackserver.h"
#include "support/eventloopwait.h"
#include "support/programprocess.h"
#include "support/qtprinters.h"
#include "support/stationpagepoller.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <numeric>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int STATIONS = 200;
constexpr int LOAD_MS = 60000;
// For the cycles under way to end once the minute is over: the last logins of the first
// rush may only then be answered, and their members use the station 45 s more.
constexpr int SETTLE_MS = 300000;
constexpr int TICK_MS = 1000;
const QString PASSWORD = u"pw"_s;
// A station the operator started before the rush, whose minutes the tick keeps counting:
// the moments of its updates are the moments of the ticks.
const QString WATCHED_PC = u"PC201"_s;

QHostAddress stationAddress(int i)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(2 + i));
}

QString pcNo(int i)
{
    return u"PC%1"_s.arg(i + 1, 3, 10, QLatin1Char('0'));
}

QString memberName(int i)
{
    return u"m%1"_s.arg(i + 1, 3, 10, QLatin1Char('0'));
}

// The widest gap between ticks within [from, to], the ends of the window counted as
// ticks: a tick that stopped firing shows as the gap to the window's end.
qint64 worstGap(const QList<QDateTime> &ticks, const QDateTime &from, const QDateTime &to)
{
    QList<QDateTime> moments{from};
    for (const QDateTime &t : ticks) {
        if (t > from && t < to)
            moments.append(t);
    }
    moments.append(to);
    qint64 worst = 0;
    for (qsizetype i = 1; i < moments.size(); ++i)
        worst = qMax(worst, moments[i - 1].msecsTo(moments[i]));
    return worst;
}

enum class Signing { Unsigned, Signed };

class LoadTest : public ::testing::TestWithParam<Signing>
{
protected:
    void SetUp() override
    {
        // The ticks are watched through a trigger written for SQLite.
        if (qgetenv("KUV_TEST_DATABASE") == "postgres")
            GTEST_SKIP() << "the load figures are taken on a SQLite café database";
        keepServerOnLoopback(cafe.folder());
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("ALLOWEDHOSTS=127.0.0.1\n");
        ini.close();
        exec(u"UPDATE INITVAR SET VAL = ? WHERE ID = 'TIMERINTERVAL'"_s, {QString::number(TICK_MS)});
        fillStations();
        watchTicks();
        if (GetParam() == Signing::Signed) {
            ctlReg registry(ctlReg::defaultFilePath(cafe.folder()));
            m_key = CafeKey::generate();
            m_key->saveTo(registry, CafeKey::SERVER_KEY_PATH);
        }
        QList<QHostAddress> addresses;
        for (int i = 0; i <= STATIONS; ++i)
            addresses.append(stationAddress(i));
        ASSERT_TRUE(chooseFreePortOffset(SERVER, addresses));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    // The stations and their members, all with the same password; and the watched station,
    // in use for ten minutes of its 600.
    void fillStations()
    {
        const QString hash = hashPassword(PASSWORD);
        SqlTransaction transaction(cafe.db());
        for (int i = 0; i < STATIONS; ++i) {
            exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, 600, 600)"_s,
                 {memberName(i), hash});
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo(i), stationAddress(i).toString()});
        }
        exec(u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, RATEPERHOUR, MEMBER, MEMBERFLAG, STATUS) "
             "VALUES (?, ?, ?, 600, 10, 590, 30, '', 0, 'STARTED')"_s,
             {WATCHED_PC, stationAddress(STATIONS).toString(),
              QDateTime::currentDateTime().addSecs(-600).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
        ASSERT_TRUE(transaction.commit()) << transaction.error().toStdString();
    }

    // Each update of the watched station's minutes notes its moment (UTC, milliseconds) in a
    // table of the test's own.
    void watchTicks()
    {
        exec(u"CREATE TABLE LOADTICKS (AT TEXT)"_s);
        exec(u"CREATE TRIGGER LOADTICK AFTER UPDATE OF USED ON PC WHEN NEW.PCNO = '"_s + WATCHED_PC
             + u"' BEGIN INSERT INTO LOADTICKS VALUES (strftime('%Y-%m-%d %H:%M:%f', 'now')); END"_s);
    }

    QList<QDateTime> ticks()
    {
        QList<QDateTime> moments;
        for (const QString &at : queryTexts(cafe.db(), u"SELECT AT FROM LOADTICKS ORDER BY AT"_s)) {
            QDateTime t = QDateTime::fromString(at, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
            t.setTimeSpec(Qt::UTC);
            moments.append(t);
        }
        return moments;
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    std::unique_ptr<StationPagePoller> pagePoller()
    {
        const QString password = TempCafe::ADMIN_PASSWORD;
        // KUV_LOAD_BROWSER=0 polls with the plain HTTP client even where chromium is at hand.
        if (BrowserPagePoller::available() && qgetenv("KUV_LOAD_BROWSER") != "0") {
            return std::make_unique<BrowserPagePoller>(
                u"https://%1:%2/"_s.arg(SERVER.toString()).arg(port(PortId::Web)), password, STATIONS + 1);
        }
        return std::make_unique<HttpPagePoller>(quint16(port(PortId::Web)), password, STATIONS + 1);
    }

    // Usage records by station and member: "PC001 m001" -> count.
    QMap<QString, qint64> recordedUsages()
    {
        QMap<QString, qint64> usages;
        for (const QSqlRecord &row : queryRecords(
                 cafe.db(), u"SELECT PCNO, MEMBER, COUNT(*) FROM ACCOUNTING GROUP BY PCNO, MEMBER"_s))
            usages.insert(row.value(0).toString() + u' ' + row.value(1).toString(), row.value(2).toLongLong());
        return usages;
    }

    void report(const char *name, double value)
    {
        RecordProperty(name, QString::number(value, 'f', 1).toStdString());
        std::cout << "load (" << (GetParam() == Signing::Signed ? "signed" : "unsigned") << "): " << name
                  << " = " << value << '\n';
    }

    // The server's journal of a failed run, kept beside the test program.
    void keepServerLog()
    {
        QFile log(builtProgram(u"tests/load_200_stations_kuv.log"_s));
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            log.write(m_kuv->standardError().toLocal8Bit());
        std::cout << "load: the server's journal is in " << log.fileName().toStdString() << '\n';
    }

    TempCafe cafe;
    std::optional<CafeKey> m_key;
    std::unique_ptr<ProgramProcess> m_kuv;
};

TEST_P(LoadTest, TwoHundredStationsForAMinuteLoseNoUsageAndTheTickKeepsRunning)
{
    std::vector<std::unique_ptr<LoadStation>> stations;
    for (int i = 0; i < STATIONS; ++i) {
        stations.push_back(std::make_unique<LoadStation>(stationAddress(i), memberName(i), PASSWORD, SERVER,
                                                         quint16(port(PortId::Request)), m_key));
    }
    const std::unique_ptr<StationPagePoller> poller = pagePoller();

    const QDateTime loadStart = QDateTime::currentDateTimeUtc();
    poller->start(LOAD_MS);
    for (const auto &station : stations)
        station->start();
    runUntil([] { return false; }, LOAD_MS);
    const QDateTime loadEnd = QDateTime::currentDateTimeUtc();
    for (const auto &station : stations)
        station->finish();
    const auto allIdle = [&] {
        return std::all_of(stations.begin(), stations.end(), [](const auto &s) { return s->idle(); });
    };
    EXPECT_TRUE(runUntil(allIdle, SETTLE_MS)) << "stations still waiting for a reply";
    const PagePolls polls = poller->finish();
    m_kuv->sendSignal(SIGTERM);
    EXPECT_EQ(m_kuv->waitForExit(), 0);

    LoadCounts total;
    const QMap<QString, qint64> recorded = recordedUsages();
    qint64 missing = 0;
    qint64 doubled = 0;
    for (int i = 0; i < STATIONS; ++i) {
        const LoadCounts &counts = stations[size_t(i)]->counts();
        total += counts;
        const qint64 records = recorded.value(pcNo(i) + u' ' + memberName(i));
        missing += qMax<qint64>(0, counts.logouts - records);
        doubled += qMax<qint64>(0, records - counts.logouts);
    }
    const qint64 allRecords = std::accumulate(recorded.begin(), recorded.end(), qint64(0));
    const QList<QDateTime> tickMoments = ticks();
    const qint64 worstTickGapMs = worstGap(tickMoments, loadStart, loadEnd);

    report("logins", double(total.logins));
    report("logouts", double(total.logouts));
    report("minute_requests", double(total.minuteRequests));
    report("requests", double(total.requests));
    report("replies", double(total.replies));
    report("malformed_replies", double(total.malformed));
    report("unexpected_replies", double(total.unexpected));
    report("unanswered_requests", double(total.unanswered));
    report("logins_given_up_and_sent_again", double(total.retriedLogins));
    report("refused_logins", double(total.refusedLogins));
    report("usage_records", double(allRecords));
    report("usage_records_missing", double(missing));
    report("usage_records_doubled", double(doubled));
    QList<double> replyMs;
    for (const qint64 ms : total.replyMs)
        replyMs.append(double(ms));
    const auto [replyMedian, replyMax] = medianAndMax(replyMs);
    report("reply_median_ms", replyMedian);
    report("reply_max_ms", replyMax);
    report("page_polls", double(polls.latenciesMs.size()));
    const auto [pollMedian, pollMax] = medianAndMax(polls.latenciesMs);
    report("page_poll_median_ms", pollMedian);
    report("page_poll_max_ms", pollMax);
    report("tick_interval_ms", TICK_MS);
    report("worst_tick_gap_ms", double(worstTickGapMs));
    std::cout << "load: page polled by " << polls.client.toStdString() << '\n';
    RecordProperty("page_client", polls.client.toStdString());

    EXPECT_GE(total.logins, STATIONS);
    EXPECT_EQ(total.malformed, 0);
    EXPECT_EQ(total.unexpected, 0);
    EXPECT_EQ(total.unanswered, 0);
    EXPECT_EQ(total.refusedLogins, 0);
    EXPECT_EQ(total.logouts, total.logins);
    EXPECT_EQ(total.minuteRequests, total.logins);
    // A login given up without a reply is the one request that may go unanswered.
    EXPECT_EQ(total.replies + total.retriedLogins, total.requests);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(allRecords, total.logouts) << "usage records of stations or members nobody logged out";
    EXPECT_EQ(queryTexts(cafe.db(), u"SELECT PCNO FROM PC WHERE START IS NOT NULL"_s), QStringList{WATCHED_PC});
    EXPECT_GT(polls.latenciesMs.size(), 0);
    EXPECT_EQ(polls.failed, 0) << polls.failures.join(u'\n').toStdString();
    EXPECT_EQ(polls.incomplete, 0);
    EXPECT_TRUE(polls.failures.isEmpty()) << polls.failures.join(u'\n').toStdString();
    // Loose on purpose: a tick that stops shows as a gap of the whole minute.
    EXPECT_LT(worstTickGapMs, 3 * TICK_MS);
    EXPECT_FALSE(m_kuv->standardError().contains(u"CLIENT REQUEST ERROR"_s));
    if (HasFailure())
        keepServerLog();
}

INSTANTIATE_TEST_SUITE_P(Stations, LoadTest, ::testing::Values(Signing::Unsigned, Signing::Signed),
                         [](const ::testing::TestParamInfo<Signing> &info) {
                             return std::string(info.param == Signing::Signed ? "Signed" : "Unsigned");
                         });

} // namespace
