// Guessing passwords against `kuv --headless` through every door: the API, the original web
// console and a station's member and ticket logins share one failure budget per name, the
// name as the lookups compare it (spaces, tabs and letter case aside), so neither a variant
// of the name nor another door is a fresh budget. A refusal for a name nobody has takes as
// long as one for a real name: the time does not tell which names exist.

#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/realhashcost.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int WAIT_MS = 20000;
constexpr int BROWSERS = 12;
constexpr int STATIONS = 12;

QHostAddress browser(int i)
{
    return QHostAddress(u"127.0.45.%1"_s.arg(i + 1));
}

QHostAddress station(int i)
{
    return QHostAddress(u"127.0.46.%1"_s.arg(i + 1));
}

class FailureBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        QStringList allowed{SERVER.toString()};
        for (int i = 0; i < BROWSERS; ++i)
            allowed.append(browser(i).toString());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=" + allowed.join(u',').toLatin1() + "\n"));
        {
            // The programs' own hash, so that a real name's check takes its real time.
            const RealHashCost realCost;
            exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('tobi', ?, 600, 600)"_s,
                 {hashPassword(u"his-secret"_s)});
            exec(u"UPDATE USERS SET PASSWORD = ? WHERE USERNAME = 'admin'"_s, {hashPassword(TempCafe::ADMIN_PASSWORD)});
        }
        for (int i = 0; i < STATIONS; ++i)
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {u"PC%1"_s.arg(i + 1), station(i).toString()});
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    static int apiLogin(const QHostAddress &from, const QString &user, const QString &password)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"user"_s, user}, {u"password"_s, password}})
                                    .toJson(QJsonDocument::Compact);
        return HttpExchange{SERVER, port(PortId::Web), from, WAIT_MS}
            .send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}})
            .status;
    }

    static int consoleLogin(const QHostAddress &from, const QString &user, const QString &password)
    {
        QUrlQuery form;
        form.addQueryItem(u"WEBUSERNAME"_s, user);
        form.addQueryItem(u"WEBPASSWORD"_s, password);
        return HttpExchange{SERVER, port(PortId::Web), from, WAIT_MS}
            .send("POST", "/", form.toString(QUrl::FullyEncoded).toLatin1(),
                  {{"Content-Type", "application/x-www-form-urlencoded"}})
            .status;
    }

    // A member's (or a ticket's) login from a station; its reply.
    static QByteArray memberLogin(const QHostAddress &from, const QString &user, const QString &password)
    {
        QTcpSocket socket;
        if (!socket.bind(from, 0))
            return {};
        socket.connectToHost(SERVER, quint16(port(PortId::Request)));
        if (!socket.waitForConnected(WAIT_MS))
            return {};
        socket.write("LOGIN" + user.toLatin1() + ",COMPUTERIP" + from.toString().toLatin1() + ",PASSWORD"
                     + password.toLatin1());
        socket.waitForReadyRead(WAIT_MS);
        return socket.readAll();
    }

    int heldLines() { return int(m_kuv->standardError().count(u" held "_s)); }

    TempCafe cafe;
    std::unique_ptr<ProgramProcess> m_kuv;
};

// Five free wrong passwords for one name, however they are spread: the sixth is held.
TEST_F(FailureBudgetTest, VariantsOfANameAndOtherDoorsShareItsBudget)
{
    struct Attempt {
        const char *door;
        std::function<void()> send;
    };
    const std::vector<Attempt> attempts{
        {"API, as it is", [] { EXPECT_EQ(apiLogin(browser(0), u"admin"_s, u"guess1"_s), 401); }},
        {"original console, a space after",
         [] { EXPECT_EQ(consoleLogin(browser(1), u"admin "_s, u"guess2"_s), 200); }},
        {"original console, a tab before, capitals",
         [] { EXPECT_EQ(consoleLogin(browser(2), u"\tADMIN"_s, u"guess3"_s), 200); }},
        {"member login at a station", [] { EXPECT_FALSE(memberLogin(station(0), u"Admin"_s, u"guess4"_s).isEmpty()); }},
        {"API, spaces and a tab around", [] { EXPECT_EQ(apiLogin(browser(3), u"  admin\t"_s, u"guess5"_s), 401); }},
    };
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.door);
        attempt.send();
        EXPECT_EQ(heldLines(), 0) << m_kuv->standardError().toStdString();
    }
    EXPECT_EQ(consoleLogin(browser(4), u"admin   "_s, u"guess6"_s), 200);
    EXPECT_TRUE(m_kuv->waitForStderr(u"login page held"_s, WAIT_MS)) << m_kuv->standardError().toStdString();
    // The right password is never held, and the name's spaces are no way in of their own.
    EXPECT_EQ(apiLogin(browser(5), u"admin"_s, TempCafe::ADMIN_PASSWORD), 200);
}

TEST_F(FailureBudgetTest, TicketNumbersInAnyLetterCaseShareOneBudget)
{
    const QStringList spellings{u"abcd2345"_s, u"ABCD2345"_s, u"Abcd2345"_s, u" aBcD2345"_s, u"abcd2345 "_s};
    for (int i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(spellings.at(i).toStdString());
        EXPECT_TRUE(memberLogin(station(i), spellings.at(i), u"123456"_s).endsWith(",START0"));
        EXPECT_EQ(heldLines(), 0) << m_kuv->standardError().toStdString();
    }
    EXPECT_TRUE(memberLogin(station(spellings.size()), u"ABCD2345"_s, u"654321"_s).endsWith(",START0"));
    EXPECT_TRUE(m_kuv->waitForStderr(u"refusal held"_s, WAIT_MS)) << m_kuv->standardError().toStdString();
}

// The median time of `tries` refusals, each from an address of its own so that no budget
// holds one back.
template<typename Refusal>
qint64 medianMs(int tries, Refusal refusal)
{
    std::vector<qint64> times;
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer timer;
        timer.start();
        refusal(i);
        times.push_back(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

TEST_F(FailureBudgetTest, ARefusalTakesAsLongForANameNobodyHasAsForARealOne)
{
    constexpr int TRIES = 4; // under the free failures of the real name
    struct Door {
        const char *name;
        std::function<void(int, const QString &)> refuse;
        QString real;
        QString nobody; // one per door: the budget is shared
    };
    const std::vector<Door> doors{
        {"member login",
         [](int i, const QString &user) { EXPECT_TRUE(memberLogin(station(i), user, u"wrong"_s).endsWith(",START0")); },
         u"tobi"_s, u"nobody"_s},
        {"API login", [](int i, const QString &user) { EXPECT_EQ(apiLogin(browser(i), user, u"wrong"_s), 401); },
         u"admin"_s, u"ghost"_s},
    };
    for (const Door &door : doors) {
        SCOPED_TRACE(door.name);
        const qint64 known = medianMs(TRIES, [&](int i) { door.refuse(i, door.real); });
        const qint64 unknown = medianMs(TRIES, [&](int i) { door.refuse(TRIES + i, door.nobody); });
        std::cout << "[ FIGURES  ] " << door.name << ": refusal median " << known << " ms for a real name, "
                   << unknown << " ms for nobody" << std::endl;
        // Equal within a fifth when measured alone; the margin here leaves room for a busy machine.
        EXPECT_GE(unknown * 2, known);
        EXPECT_GE(known * 2, unknown);
    }
}

} // namespace
