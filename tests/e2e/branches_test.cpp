// Two branches: two `kuv --headless` servers, each with its own café database on one
// PostgreSQL server, share one account database there. Their stations log members in and out
// at the same moments, each branch the other's members of the round before; every member's
// TIMELEFT ends exactly at its starting minutes less the minutes of its usage records in both
// cafés: no deduction is lost when two servers change the members at once. One member logging
// in at both branches at the same instant gets one usage.

#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "common/ports.h"
#include "common/protocolreply.h"
#include "common/protocolrequest.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/serverregistry.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/postgresfixture.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "server/core/db/cafeschema.h"

#include <QDateTime>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
constexpr int STATIONS_PER_BRANCH = 10;
constexpr int ROUNDS = 10; // usages per branch: ROUNDS * STATIONS_PER_BRANCH
// Each branch's stations take half of them, the halves changing sides every round.
constexpr int MEMBERS = 2 * STATIONS_PER_BRANCH;
constexpr double STARTING_MINUTES = 100000;
constexpr int WAIT_MS = 30000;

QString memberName(int i)
{
    return u"m%1"_s.arg(i + 1);
}

QString pcNo(int i)
{
    return u"PC%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
}

double numberOf(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    auto query = runQuery(db, sql, values);
    EXPECT_TRUE(query) << query.error().toStdString();
    return query && query->next() ? query->value(0).toDouble() : -1;
}

struct Branch {
    Branch(int index, const QString &accountAddress)
        : server(u"127.0.0.%1"_s.arg(index + 1))
    {
        for (int i = 0; i < STATIONS_PER_BRANCH; ++i)
            stations.append(QHostAddress(u"127.0.0.%1"_s.arg(31 + index * STATIONS_PER_BRANCH + i)));
        keepServerOnLoopback(cafe.folder(), server.toString());
        // The shared account database: a "Native" name that is a PostgreSQL address; its
        // password comes from the .pgpass file.
        ctlReg registry(ctlReg::defaultFilePath(cafe.folder()));
        ServerRegistry::write(registry, u"DatabaseType"_s, u" 0"_s);
        ServerRegistry::write(registry, u"DatabaseName"_s, accountAddress);
        for (int i = 0; i < STATIONS_PER_BRANCH; ++i)
            EXPECT_TRUE(runStatement(cafe.db(),
                                     u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                     "VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                                     {pcNo(i), stations[i].toString()}));
    }

    bool start()
    {
        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        return kuv->waitForStderr(u"kuv: started in"_s);
    }

    // Sends a request of `kind` from every station, for members `firstMember` on, one a
    // station; the sockets stay open until the caller drops them.
    void sendFromEveryStation(ProtocolRequest::Kind kind, int firstMember,
                              std::vector<std::unique_ptr<QTcpSocket>> &sockets)
    {
        for (int i = 0; i < STATIONS_PER_BRANCH; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            ASSERT_TRUE(socket->bind(stations[i], 0));
            socket->connectToHost(server, quint16(port(PortId::Request)));
            ASSERT_TRUE(socket->waitForConnected(WAIT_MS));
            socket->write(ProtocolRequest{kind, memberName(firstMember + i), stations[i].toString(), u"pw"_s, std::nullopt}.build());
            socket->flush();
            sockets.push_back(std::move(socket));
        }
    }

    bool everyStationInUse()
    {
        return numberOf(cafe.db(), u"SELECT COUNT(*) FROM PC WHERE STATUS = 'STARTED' AND START IS NOT NULL"_s)
            == STATIONS_PER_BRANCH;
    }

    // The usages began `minutes` ago, each station one minute apart, as the tick would have
    // counted them, so every record counts.
    void moveStartsBack(int minutes)
    {
        for (int i = 0; i < STATIONS_PER_BRANCH; ++i) {
            const QDateTime start = QDateTime::currentDateTime().addSecs(-60 * (minutes + i));
            EXPECT_TRUE(runStatement(cafe.db(), u"UPDATE PC SET START = ?, USED = ? WHERE PCNO = ?"_s,
                                     {start.toString(u"yyyy-MM-dd HH:mm:ss"_s), minutes + i, pcNo(i)}));
        }
    }

    double records() { return numberOf(cafe.db(), u"SELECT COUNT(*) FROM ACCOUNTING"_s); }

    double minutesOf(const QString &member)
    {
        return numberOf(cafe.db(), u"SELECT COALESCE(SUM(USEDMINS), 0) FROM ACCOUNTING WHERE MEMBER = ?"_s, {member});
    }

    TempCafe cafe;
    QHostAddress server;
    QList<QHostAddress> stations;
    std::unique_ptr<ProgramProcess> kuv;
};

class BranchesTest : public PostgresTest
{
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The cafés of both branches are PostgreSQL databases whatever the run's engine.
        qputenv("KUV_TEST_DATABASE", "postgres");
        // Each test of the run has an account database of its own on the one server.
        static int madeBefore = 0;
        const QString accounts = u"accounts%1"_s.arg(++madeBefore);
        ASSERT_EQ(server().createDatabase(accounts), QString());
        m_accounts = openDatabaseAt(u"branches-accounts"_s, server().address(accounts), QString(), &m_error);
        ASSERT_TRUE(m_accounts.isValid()) << m_error.toStdString();
        ASSERT_TRUE(succeeded(runStatement(m_accounts, createTableStatement(SqlEngine::Postgres, *cafeTable(u"MEMBERS"_s))), &m_error))
            << m_error.toStdString();
        for (int i = 0; i < MEMBERS; ++i)
            ASSERT_TRUE(runStatement(m_accounts,
                                     u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES (?, ?, ?, ?)"_s,
                                     {memberName(i), hashPassword(u"pw"_s), STARTING_MINUTES, STARTING_MINUTES}));
        for (int b = 0; b < 2; ++b)
            m_branches.push_back(std::make_unique<Branch>(b, server().address(accounts)));
        ASSERT_TRUE(choosePortOffsetForBoth());
        for (auto &branch : m_branches)
            ASSERT_TRUE(branch->start()) << branch->kuv->standardError().toStdString();
    }

    void TearDown() override
    {
        m_branches.clear();
        m_accounts = QSqlDatabase();
        closeDatabase(u"branches-accounts"_s);
    }

    bool choosePortOffsetForBoth()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (chooseFreePortOffset(m_branches[0]->server, m_branches[0]->stations)
                && portsFreeAt(portOffset(), m_branches[1]->server, m_branches[1]->stations))
                return true;
        }
        return false;
    }

    // Every branch sends a request of `kind` from all its stations at the same moment, for its
    // half of the members in `round`.
    void sendFromAllBranches(ProtocolRequest::Kind kind, int round)
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (size_t b = 0; b < m_branches.size(); ++b)
            m_branches[b]->sendFromEveryStation(kind, int((round + b) % 2) * STATIONS_PER_BRANCH, sockets);
        ProgramProcess::waitUntil([&] {
            for (const auto &socket : sockets) {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                    return false;
            }
            return true;
        }, WAIT_MS);
    }

    QSqlDatabase m_accounts;
    QString m_error;
    std::vector<std::unique_ptr<Branch>> m_branches;
};

TEST_F(BranchesTest, MembersMinutesStayExactWhenTwoBranchesEndUsagesAtOnce)
{
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        sendFromAllBranches(ProtocolRequest::Kind::Login, round);
        for (auto &branch : m_branches) {
            ASSERT_TRUE(ProgramProcess::waitUntil([&] { return branch->everyStationInUse(); }, WAIT_MS))
                << branch->kuv->standardError().toStdString();
            branch->moveStartsBack(round + 1);
        }
        sendFromAllBranches(ProtocolRequest::Kind::Logout, round);
        for (auto &branch : m_branches)
            ASSERT_TRUE(ProgramProcess::waitUntil(
                [&] { return branch->records() == (round + 1) * STATIONS_PER_BRANCH; }, WAIT_MS))
                << branch->kuv->standardError().toStdString();
    }

    for (int i = 0; i < MEMBERS; ++i) {
        SCOPED_TRACE(memberName(i).toStdString());
        EXPECT_GT(m_branches[0]->minutesOf(memberName(i)), 0);
        EXPECT_GT(m_branches[1]->minutesOf(memberName(i)), 0);
        const double used = m_branches[0]->minutesOf(memberName(i)) + m_branches[1]->minutesOf(memberName(i));
        EXPECT_EQ(numberOf(m_accounts, u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = ?"_s, {memberName(i)}),
                  STARTING_MINUTES - used);
    }
}

// One member logging in at both branches at the same instant, a hundred times over: each
// time exactly one branch starts a usage and the other refuses; the winner's logout frees the
// member for the next try.
TEST_F(BranchesTest, AMemberLoggingInAtTwoBranchesAtOnceGetsOneUsage)
{
    constexpr int TRIES = 100;
    const QString member = memberName(0);
    const QByteArray refused = ProtocolReply::loginRefused().build();
    int wins[2] = {0, 0};
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        SCOPED_TRACE(attempt);
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (auto &branch : m_branches) {
            auto socket = std::make_unique<QTcpSocket>();
            ASSERT_TRUE(socket->bind(branch->stations[0], 0));
            socket->connectToHost(branch->server, quint16(port(PortId::Request)));
            ASSERT_TRUE(socket->waitForConnected(WAIT_MS));
            sockets.push_back(std::move(socket));
        }
        for (size_t b = 0; b < sockets.size(); ++b) {
            sockets[b]->write(ProtocolRequest{ProtocolRequest::Kind::Login, member,
                                              m_branches[b]->stations[0].toString(), u"pw"_s, std::nullopt}.build());
            sockets[b]->flush();
        }
        QList<QByteArray> replies;
        for (auto &socket : sockets) {
            ASSERT_TRUE(ProgramProcess::waitUntil([&] { return socket->bytesAvailable() > 0; }, WAIT_MS));
            replies.append(socket->readAll());
        }
        const int winners = int(std::count_if(replies.cbegin(), replies.cend(),
                                               [&](const QByteArray &reply) { return reply != refused; }));
        ASSERT_EQ(winners, 1) << replies[0].toStdString() << " / " << replies[1].toStdString();
        const int winner = replies[0] != refused ? 0 : 1;
        ++wins[winner];
        Branch &branch = *m_branches[size_t(winner)];
        EXPECT_EQ(numberOf(branch.cafe.db(), u"SELECT COUNT(*) FROM PC WHERE MEMBER = ?"_s, {member}), 1);
        EXPECT_EQ(numberOf(m_branches[size_t(1 - winner)]->cafe.db(), u"SELECT COUNT(*) FROM PC WHERE MEMBER = ?"_s,
                           {member}), 0);

        QTcpSocket logout;
        ASSERT_TRUE(logout.bind(branch.stations[0], 0));
        logout.connectToHost(branch.server, quint16(port(PortId::Request)));
        ASSERT_TRUE(logout.waitForConnected(WAIT_MS));
        logout.write(ProtocolRequest{ProtocolRequest::Kind::Logout, member, branch.stations[0].toString(), u"pw"_s, std::nullopt}.build());
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return logout.bytesAvailable() > 0; }, WAIT_MS));
        EXPECT_EQ(logout.readAll(), ProtocolReply::logoutDone().build());
    }
    std::cout << "wins: branch 1 " << wins[0] << ", branch 2 " << wins[1] << "\n";
    EXPECT_EQ(numberOf(m_accounts, u"SELECT COUNT(*) FROM MEMBERSINUSE"_s), 0);
}

} // namespace
