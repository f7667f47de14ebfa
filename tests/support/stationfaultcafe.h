#pragma once

// A signed café for whole-program fault tests: `kuv --headless` on 127.0.0.1 with a 1-s
// tick, `client --dry-run --key-file` stations PC01, PC02... on 127.0.<net>.1... of their
// own, the administration API, a table of nftables rules for the faults, the stations'
// state reports read off the wire and a timeline of what is billed beside what is shown.
// It skips a test where faults cannot be made (no nft, not root).
//
// A station agrees with the server when its journal, its last report and the server's
// `shows` all say what the server's row records: in use (with the row's member and about its
// minutes left) or locked.

#include "common/cafekey.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "common/ports.h"
#include "common/protocolstatereport.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "support/faultstation.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/moneytimeline.h"
#include "support/nftfaults.h"
#include "support/programprocess.h"
#include "support/reportsniffer.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <memory>
#include <vector>

class StationFaultCafe : public ::testing::Test
{
public:
    static constexpr int REPORT_MS = StationStateReport::REPORT_INTERVAL_SECONDS * 1000;
    // The server's resends of an unanswered command: 1, 2, 4, 8 and 15 s.
    static constexpr int RESEND_WINDOW_MS = 30000;
    // Once a fault ends, a station shows what the server records within this.
    static constexpr int AGREEMENT_MS = 2 * REPORT_MS;
    // At most this long billed while locked, or usable while unbilled.
    static constexpr double MONEY_GAP_SECONDS = (REPORT_MS + RESEND_WINDOW_MS) / 1000.0;
    static constexpr int WAIT_MS = ProgramProcess::DEFAULT_WAIT_MS;
    // A held logout is charged to the whole second it was made in, and the test notes that
    // moment a little after the station.
    static constexpr double HELD_CHARGE_TOLERANCE_MINUTES = 5.0 / 60;
    // Held logouts are tried with usages this far (and 10 s) into their minutes: charged at
    // the logout's moment they round down, at its arrival a minute or more later up.
    static constexpr qint64 MEMBER_USAGE_SECONDS = 10 * 60 + 10;

protected:
    // `count` stations PC01... on 127.0.`net`.1...: no other test's addresses.
    explicit StationFaultCafe(int net, int count = 3)
        : m_net(net), m_count(count)
    {
    }

    int stationCount() const { return m_count; }
    QList<int> allStations() const
    {
        QList<int> all;
        for (int i = 0; i < m_count; ++i)
            all.append(i);
        return all;
    }

    void SetUp() override
    {
        if (!faults.unavailable().isEmpty())
            GTEST_SKIP() << "no network faults can be made here: " << faults.unavailable().toStdString();
        ASSERT_TRUE(m_keyDir.isValid());
        QList<QHostAddress> addresses;
        for (int i = 0; i < m_count; ++i)
            addresses.append(QHostAddress(QStringLiteral("127.0.%1.%2").arg(m_net).arg(i + 1)));
        ASSERT_TRUE(chooseFreePortOffset(SERVER, addresses));
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        ASSERT_TRUE(kuv::GlobalVariables::write(cafe.db(), QStringLiteral("TIMERINTERVAL"), QStringLiteral("1000")));
        ctlReg cafeRegistry(ctlReg::defaultFilePath(cafe.folder()));
        m_key.saveTo(cafeRegistry, CafeKey::SERVER_KEY_PATH);
        writeKeyFile();
        for (int i = 0; i < m_count; ++i) {
            const QString pcNo = QStringLiteral("PC%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            exec(QStringLiteral("INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                "VALUES (?, ?, 0, 0, 0, '', 'STOP')"),
                 {pcNo, addresses.at(i).toString()});
            stations.push_back(std::make_unique<FaultStation>(pcNo, addresses.at(i), m_keyFile));
        }
        sniffer = std::make_unique<ReportSniffer>(quint16(port(PortId::ServerCommand)));
        if (!sniffer->error().isEmpty())
            GTEST_SKIP() << "the stations' reports cannot be read here: " << sniffer->error().toStdString();
        startServer();
        timeline = std::make_unique<MoneyTimeline>([this] { return moments(); });
    }

    void TearDown() override
    {
        timeline.reset();
        faults.clear();
    }

    FaultStation &station(int i) { return *stations.at(size_t(i)); }

    // Lets `ms` pass with the programs' events flowing: the length of a fault or of a pause
    // in it, not a wait for something to happen.
    static void letTimePass(int ms)
    {
        ProgramProcess::waitUntil([] { return false; }, ms);
    }

    // --- the server ---

    void startServer()
    {
        m_kuv = std::make_unique<ProgramProcess>(
            QStringLiteral("server/kuv"), QStringList{QStringLiteral("--home"), cafe.folder(), QStringLiteral("--headless")});
        ASSERT_TRUE(m_kuv->waitForStderr(QStringLiteral("kuv: started in"))) << m_kuv->standardError().toStdString();
        m_web = HttpExchange{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        logInToApi();
    }

    void killServer()
    {
        m_kuv->sendSignal(SIGKILL);
        ASSERT_EQ(m_kuv->waitForExit(), -2);
    }

    QString serverLog() { return m_kuv ? m_kuv->standardError() : QString(); }
    bool serverSays(const QString &text, int timeoutMs = WAIT_MS)
    {
        return ProgramProcess::waitUntil([&] { return serverLog().contains(text); }, timeoutMs);
    }

    // --- the administration API ---

    HttpAnswer post(const QByteArray &path, const QJsonObject &body = {})
    {
        return m_web.send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                          {{"Cookie", m_cookie}, {"X-CSRF-Token", m_csrf}, {"Content-Type", "application/json"}});
    }

    // The station as GET /api/v1/stations lists it; empty when the server does not answer.
    QJsonObject listed(const QString &pcNo)
    {
        const HttpAnswer answer = m_web.send("GET", "/api/v1/stations", {}, {{"Cookie", m_cookie}});
        for (const QJsonValue &entry : answer.json().array()) {
            if (entry[u"pcno"].toString() == pcNo)
                return entry.toObject();
        }
        return {};
    }
    QString link(const QString &pcNo) { return listed(pcNo).value(u"link").toString(); }

    // Waits until the API lists the station with `field` equal to `value`.
    bool apiSays(const QString &pcNo, const QString &field, const QJsonValue &value, int timeoutMs)
    {
        return ProgramProcess::waitUntil([&] { return listed(pcNo).value(field) == value; }, timeoutMs);
    }

    // A timed usage (minutes > 0) or open time (0), as the console's Start.
    void startUsage(const QString &pcNo, int minutes)
    {
        QJsonObject body;
        if (minutes > 0)
            body.insert(QStringLiteral("minutes"), minutes);
        const HttpAnswer answer = post("/api/v1/stations/" + pcNo.toLatin1() + "/start", body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    }

    void stopUsage(const QString &pcNo)
    {
        const HttpAnswer answer = post("/api/v1/stations/" + pcNo.toLatin1() + "/stop");
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    }

    void addMember(const QString &name, const QString &password, double minutes)
    {
        exec(QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, ?, ?)"),
             {name, hashPassword(password), minutes, minutes});
    }

    // The member logs in at the station's lock screen once the server has shown its login
    // controls (sent again while the station may still be starting).
    void memberLogsIn(int i, const QString &name, const QString &password)
    {
        FaultStation &at = station(i);
        const QByteArray path = "/api/v1/stations/" + at.pcNo.toLatin1() + "/command";
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] {
                post(path, {{QStringLiteral("command"), QStringLiteral("enable-login")}});
                return at.says(QStringLiteral("carrying out LOGINENABLE"), 1000);
            },
            WAIT_MS))
            << at.journal().toStdString();
        at.script({QStringLiteral("type txtUsername ") + name, QStringLiteral("type txtPassword ") + password,
                   QStringLiteral("click cmdLogin")});
        ASSERT_TRUE(at.says(QStringLiteral("login accepted: countdown of"))) << at.journal().toStdString();
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return row(at.pcNo).value(QStringLiteral("MEMBER")) == name; },
                                              WAIT_MS));
    }

    // --- the café database ---

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(kuv::runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    QVariantMap rowOf(const QString &sql, const QVariantList &values = {})
    {
        auto query = kuv::runQuery(cafe.db(), sql, values);
        QVariantMap found;
        if (query && query->next()) {
            for (int i = 0; i < query->record().count(); ++i)
                found.insert(query->record().fieldName(i).toUpper(), query->value(i));
        }
        return found;
    }

    // Every row of `table`, one line each, for a failure's message.
    QString dump(const QString &table)
    {
        QString all;
        auto query = kuv::runQuery(cafe.db(), QStringLiteral("SELECT * FROM ") + table);
        while (query && query->next()) {
            for (int i = 0; i < query->record().count(); ++i)
                all += query->record().fieldName(i) + u'=' + query->value(i).toString() + u' ';
            all += u'\n';
        }
        return all;
    }

    QVariantMap row(const QString &pcNo) { return rowOf(QStringLiteral("SELECT * FROM PC WHERE PCNO = ?"), {pcNo}); }
    static bool billed(const QVariantMap &pc)
    {
        return !pc.value(QStringLiteral("START")).isNull() && pc.value(QStringLiteral("PAUSEDT")).isNull();
    }

    // When the station's usage began, as its row keeps it (local time, to the second).
    QDateTime usageStart(const QString &pcNo)
    {
        const QVariant start = row(pcNo).value(QStringLiteral("START"));
        if (start.metaType().id() == QMetaType::QDateTime)
            return start.toDateTime();
        return QDateTime::fromString(start.toString().left(19).replace(u'T', u' '),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // The station's usage began `seconds` earlier than it did: usages are charged in whole
    // minutes, and one of a few seconds is charged nothing.
    void backdateUsage(const QString &pcNo, qint64 seconds)
    {
        exec(QStringLiteral("UPDATE PC SET START = ? WHERE PCNO = ?"),
             {usageStart(pcNo).addSecs(-seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), pcNo});
    }

    // The member's usage is recorded once the server hears of the logout, charged from
    // `loggedIn` to `loggedOut` (the moment of the logout, not of its arrival) in whole
    // minutes, and the member's minutes go down by as much.
    void expectChargedTo(const QString &member, double minutesBefore, const QDateTime &loggedIn,
                         const QDateTime &loggedOut, const std::string &label)
    {
        QVariantMap record;
        EXPECT_TRUE(ProgramProcess::waitUntil(
            [&] {
                record = rowOf(QStringLiteral("SELECT * FROM ACCOUNTING WHERE MEMBER = ?"), {member});
                return !record.isEmpty();
            },
            AGREEMENT_MS))
            << dump(QStringLiteral("PC")).toStdString() << serverLog().toStdString();
        const double used = double(loggedIn.secsTo(loggedOut)) / 60;
        const double charged = record.value(QStringLiteral("USEDMINS")).toDouble();
        printFigure(label + ": member's minutes used x100", qint64(used * 100 + 0.5));
        printFigure(label + ": member's minutes charged x100", qint64(charged * 100 + 0.5));
        EXPECT_NEAR(charged, used, 0.5 + HELD_CHARGE_TOLERANCE_MINUTES);
        EXPECT_NEAR(rowOf(QStringLiteral("SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = ?"), {member})
                        .value(QStringLiteral("TIMELEFT"))
                        .toDouble(),
                    minutesBefore - charged, 0.01);
    }

    // --- agreement ---

    // Where the station and the server's row differ; empty when they agree.
    QString disagreement(int i)
    {
        FaultStation &at = station(i);
        const QVariantMap pc = row(at.pcNo);
        const bool inUse = billed(pc);
        const QString recorded = inUse ? QStringLiteral("in use") : QStringLiteral("locked");
        QStringList differences;
        if (at.showsInUse() != inUse)
            differences << QStringLiteral("its journal shows %1")
                               .arg(at.showsInUse() ? QStringLiteral("in use") : QStringLiteral("locked"));
        const std::optional<SeenReport> seen = sniffer->last(at.address);
        if (!seen)
            differences << QStringLiteral("it has sent no report");
        else
            differences << reportDifferences(*seen, pc);
        const QJsonObject api = listed(at.pcNo);
        const QString apiShows = api.value(u"shows").toString();
        // A LOCK freezes the station's windows until its delayed lock puts the screen up:
        // frozen is as closed to the customer as locked.
        const bool apiShowsInUse = apiShows == QLatin1String("in use");
        if (apiShowsInUse != inUse || apiShows.isEmpty())
            differences << QStringLiteral("the API says it shows %1").arg(api.value(u"shows").toVariant().toString());
        differences.removeAll(QString());
        if (differences.isEmpty())
            return {};
        return QStringLiteral("%1 recorded %2, but %3").arg(at.pcNo, recorded, differences.join(QStringLiteral("; ")));
    }

    // Waits until every station named agrees; the milliseconds it took, or -1 (the last
    // disagreements in `why`).
    qint64 waitForAgreement(const QList<int> &which, int timeoutMs, QString *why)
    {
        const qint64 from = timeline->nowMs();
        QStringList apart;
        const bool agreed = ProgramProcess::waitUntil(
            [&] {
                apart.clear();
                for (int i : which)
                    apart << disagreement(i);
                apart.removeAll(QString());
                return apart.isEmpty();
            },
            timeoutMs);
        *why = apart.join(u'\n');
        return agreed ? timeline->nowMs() - from : -1;
    }

    // The gap of station `i` from a moment on, printed and kept in the test's record.
    MoneyGap moneyGapSince(int i, qint64 fromMs, const std::string &label)
    {
        const MoneyGap gap = timeline->gap(station(i).pcNo, fromMs);
        std::cout << "[ FIGURES  ] " << label << ' ' << station(i).pcNo.toStdString()
                  << ": billed while locked " << gap.billedWhileLockedSeconds << " s, usable unbilled "
                  << gap.usableUnbilledSeconds << " s\n";
        RecordProperty(label + "_" + station(i).pcNo.toStdString() + "_billed_locked_s",
                       int(gap.billedWhileLockedSeconds + 0.5));
        RecordProperty(label + "_" + station(i).pcNo.toStdString() + "_usable_unbilled_s",
                       int(gap.usableUnbilledSeconds + 0.5));
        return gap;
    }

    void expectSmallMoneyGap(int i, qint64 fromMs, const std::string &label)
    {
        const MoneyGap gap = moneyGapSince(i, fromMs, label);
        EXPECT_LE(gap.billedWhileLockedSeconds, MONEY_GAP_SECONDS) << station(i).pcNo.toStdString();
        EXPECT_LE(gap.usableUnbilledSeconds, MONEY_GAP_SECONDS) << station(i).pcNo.toStdString();
    }

    static void printFigure(const std::string &what, qint64 value)
    {
        std::cout << "[ FIGURES  ] " << what << ": " << value << '\n';
    }

    const QHostAddress SERVER{QStringLiteral("127.0.0.1")};
    TempCafe cafe;
    NftFaults faults;
    std::vector<std::unique_ptr<FaultStation>> stations;
    std::unique_ptr<ReportSniffer> sniffer;
    std::unique_ptr<MoneyTimeline> timeline;

private:
    void writeKeyFile()
    {
        QFile keyFile(m_keyDir.filePath(QStringLiteral("station.key")));
        ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(m_key.toText() + '\n');
        keyFile.close();
        keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_keyFile = keyFile.fileName();
    }

    void logInToApi()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("user"), QStringLiteral("admin")},
                                                          {QStringLiteral("password"), TempCafe::ADMIN_PASSWORD}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer answer = m_web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const QByteArray cookie = answer.headers.value("set-cookie");
        m_cookie = cookie.left(cookie.indexOf(';'));
        m_csrf = answer.json().object().value(u"csrf").toString().toLatin1();
    }

    // What the last report says beside the row: what it shows, whose usage, about how much
    // time is left.
    QStringList reportDifferences(const SeenReport &seen, const QVariantMap &pc) const
    {
        QStringList differences;
        const bool inUse = billed(pc);
        const bool reportsInUse = seen.report.shows == StationStateReport::Shows::InUse;
        if (reportsInUse != inUse)
            differences << QStringLiteral("its report shows %1").arg(StationStateReport::showsText(seen.report.shows));
        if (!inUse || !reportsInUse)
            return differences;
        if (pc.value(QStringLiteral("MEMBERFLAG")).toInt() == 1
            && seen.report.who != pc.value(QStringLiteral("MEMBER")).toString().trimmed())
            differences << QStringLiteral("its report shows the usage of \"%1\"").arg(seen.report.who);
        // Open time has no end for the station either.
        if (pc.value(QStringLiteral("SETMIN")).toDouble() >= OPEN_TIME_MINUTES) {
            if (seen.report.secondsLeft && *seen.report.secondsLeft < 1000 * 60)
                differences << QStringLiteral("its report counts down open time: %1 s left").arg(*seen.report.secondsLeft);
            return differences;
        }
        // The row's minutes left when the report was sent, to the minute the station is given.
        const double ageSeconds = double(sniffer->nowMs() - seen.seenAtMs) / 1000.0;
        const double expected = pc.value(QStringLiteral("REMAIN")).toDouble() * 60 + ageSeconds;
        if (!seen.report.secondsLeft || qAbs(double(*seen.report.secondsLeft) - expected) > LEFT_TOLERANCE_SECONDS)
            differences << QStringLiteral("its report has %1 s left, the row %2")
                               .arg(seen.report.secondsLeft ? QString::number(*seen.report.secondsLeft) : QStringLiteral("none"))
                               .arg(expected, 0, 'f', 0);
        return differences;
    }

    // Minutes are handed to the station whole; a tick and a report's journey on top.
    static constexpr double LEFT_TOLERANCE_SECONDS = 75;
    static constexpr double OPEN_TIME_MINUTES = 9999;

    QHash<QString, StationMoment> moments()
    {
        QHash<QString, StationMoment> now;
        auto query = kuv::runQuery(cafe.db(), QStringLiteral("SELECT PCNO, START, PAUSEDT FROM PC"));
        if (query) {
            while (query->next())
                now[query->value(0).toString().trimmed()].billed = !query->value(1).isNull() && query->value(2).isNull();
        }
        for (const auto &at : stations)
            now[at->pcNo].shownInUse = at->showsInUse();
        return now;
    }

    int m_net;
    int m_count;
    CafeKey m_key = CafeKey::generate();
    QTemporaryDir m_keyDir;
    QString m_keyFile;
    std::unique_ptr<ProgramProcess> m_kuv;
    HttpExchange m_web;
    QByteArray m_cookie;
    QByteArray m_csrf;
};
