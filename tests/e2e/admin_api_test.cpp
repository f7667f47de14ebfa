// The administration API of `kuv --headless` over raw HTTP on the web console's port: an
// operator's evening through every route with the café database checked after each step,
// and the requests the API must refuse (no session, no or another session's CSRF token, an
// address outside ALLOWEDHOSTS, an idle session, malformed JSON, wrong types, unknown
// stations and members, hostile texts), each with its 4xx and nothing changed.

#include "common/passwordhash.h"
#include "support/apisession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Another loopback address: requests from it reach the server on the same machine but come from
// outside the allowed addresses.
const QHostAddress STRANGER(u"127.0.0.7"_s);
// The server is started with this limit and the idle test sleeps just past it. It binds the other
// tests too: a longer pause between two calls of one session would turn the next answer into a
// 401.
constexpr int IDLE_SECONDS = 6;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Starts the server on a small café of three idle stations, one hourly rate and a second
// administrator, and can write out the tables to show that a refused request left them alone.
// Logins, requests and database access come from the base class.
class AdminApiTest : public ApiSessionTest
{
protected:
    void SetUp() override
    {
        ApiSessionTest::SetUp();
        // START is not among the columns, so it stays NULL, which the tests read as a station not
        // in use. The rows go in before the server starts, so it never runs without them.
        for (const auto &[pcNo, ip] : {std::pair{u"PC01"_s, u"127.0.0.2"_s}, {u"PC02"_s, u"127.0.0.3"_s},
                                       {u"PC03"_s, u"127.0.0.4"_s}})
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                 u"VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s, {pcNo, ip});
        exec(u"INSERT INTO INITVAR (ID, VAL) VALUES ('RATEPERHR', '20')"_s);
        // A second account next to the chief administrator's. It can log in, but the routes kept
        // for the chief administrator must answer it with 403.
        exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES ('maria', ?)"_s,
             {hashPassword(u"maria-pw"_s)});
        QProcessEnvironment env;
        env.insert(u"KUV_WEB_SESSION_IDLE_SECONDS"_s, QString::number(IDLE_SECONDS));
        startServer(env);
    }

    // Every row of the tables an API call may write, as text: what "nothing changed" compares.
    QString tables()
    {
        QString all;
        // A table missing from this list can change without the comparison noticing. RATES is not
        // in it, so the test of the named rates counts its rows itself. A route that writes to a
        // further table needs that table added here.
        for (const QString &table : {u"PC"_s, u"BILLOTHERS"_s, u"CASH"_s, u"ACCOUNTING"_s, u"MEMBERS"_s,
                                     u"INITVAR"_s, u"USERS"_s, u"OTHERSDESC"_s}) {
            QSqlQuery query(cafe.db());
            query.exec(u"SELECT * FROM "_s + table);
            // The table's name stands before its rows, so a row that moved from one table to
            // another also shows as a difference.
            all += table + u":\n"_s;
            while (query.next()) {
                for (int i = 0; i < query.record().count(); ++i)
                    all += query.value(i).toString() + u"|"_s;
                all += u"\n"_s;
            }
        }
        return all;
    }
};

TEST_F(AdminApiTest, AnOperatorsEveningRunsThroughTheApi)
{
    // The login holds a session cookie and a CSRF token, and the helpers for reading, posting and
    // removing are handed it with each call. The steps below build on each other, so their order
    // must stay as it is.
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);

    const HttpAnswer list = get(admin, "/api/v1/stations");
    EXPECT_STATUS(list, 200);
    // A wrong count ends the test here, since everything after it relies on these three stations.
    ASSERT_EQ(list.json().array().size(), 3);
    EXPECT_EQ(list.json().array().at(0)[u"pcno"_s].toString(), u"PC01"_s);
    EXPECT_TRUE(list.json().array().at(0)[u"start"_s].isNull());

    // Two stations start: one with paid minutes at its own rate, one with free minutes.
    HttpAnswer answer = post(admin, "/api/v1/stations/PC01/start",
                             {{u"minutes"_s, 30}, {u"kind"_s, u"additional"_s}, {u"rate_per_hour"_s, 20}});
    EXPECT_STATUS(answer, 200);
    EXPECT_TRUE(answer.json()[u"start"_s].isString());
    // The rate sent with the start is kept on the station's own row.
    EXPECT_EQ(value(u"SELECT RATEPERHOUR FROM PC WHERE PCNO = 'PC01'"_s).toDouble(), 20);
    EXPECT_FALSE(value(u"SELECT START FROM PC WHERE PCNO = 'PC01'"_s).isNull());
    answer = post(admin, "/api/v1/stations/PC02/start", {{u"minutes"_s, 15}, {u"kind"_s, u"free"_s}});
    EXPECT_STATUS(answer, 200);
    // Free minutes go into a column of their own. This station is the one whose customer moves
    // later, so PC02 must be running at that point.
    EXPECT_EQ(value(u"SELECT FREEMIN FROM PC WHERE PCNO = 'PC02'"_s).toDouble(), 15);

    // Pause and continue.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/pause"), 200);
    EXPECT_FALSE(value(u"SELECT PAUSEDT FROM PC WHERE PCNO = 'PC01'"_s).isNull());
    // A second pause is a conflict, neither a switch back nor a quiet success. PAUSEDT says
    // whether a station is paused: it is set by the pause and NULL again after continue.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/pause"), 409);
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/continue"), 200);
    EXPECT_TRUE(value(u"SELECT PAUSEDT FROM PC WHERE PCNO = 'PC01'"_s).isNull());

    // The free minutes' customer moves to PC03. The time of the answer is printed for the
    // record: the database work, no wait for the stations.
    QElapsedTimer transferTime;
    transferTime.start();
    // PC03 is idle up to here, which lets the move succeed. The time is only printed and not
    // checked, so a slow machine cannot fail the test.
    answer = post(admin, "/api/v1/stations/PC02/transfer", {{u"to"_s, u"PC03"_s}});
    std::cout << "transfer POST answered in " << transferTime.nsecsElapsed() / 1000 << " us\n";
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(answer.json()[u"pcno"_s].toString(), u"PC03"_s);
    // The usage has moved, not been copied: START is gone from PC02 and set on PC03.
    EXPECT_TRUE(value(u"SELECT START FROM PC WHERE PCNO = 'PC02'"_s).isNull());
    EXPECT_FALSE(value(u"SELECT START FROM PC WHERE PCNO = 'PC03'"_s).isNull());
    // PC03 now has a customer, so moving PC01 there must be refused rather than overwrite that
    // usage.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/transfer", {{u"to"_s, u"PC03"_s}}), 409);

    // Two other charges, one with markup in its text, kept as text.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/charges",
                       {{u"description"_s, u"Coffee"_s}, {u"qty"_s, 2}, {u"unit_price"_s, 15}}), 200);
    // The quote would end a text pasted into an SQL statement and the rest would run as a second
    // one. The text must be stored character for character, which the lookup by the same text
    // below proves.
    const QString markup = u"<img src=x onerror=alert(1)>'; DROP TABLE CASH;--"_s;
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/charges",
                       {{u"description"_s, markup}, {u"qty"_s, 1}, {u"unit_price"_s, 5}}), 200);
    // Both charges are recorded under the name of the logged-in administrator and start out
    // unpaid.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM BILLOTHERS WHERE PCNO = 'PC01' AND ADMIN = 'admin' AND PAID = 0"_s).toInt(), 2);
    EXPECT_EQ(value(u"SELECT QTY FROM BILLOTHERS WHERE DESCRIPT = 'Coffee'"_s).toDouble(), 2);
    EXPECT_EQ(value(u"SELECT AMOUNT FROM BILLOTHERS WHERE DESCRIPT = ?"_s, {markup}).toDouble(), 5);

    // Twelve minutes later the station stops; its bill is read, refused for short cash and
    // saved with enough.
    exec(u"UPDATE PC SET START = ?, USED = 12 WHERE PCNO = 'PC01'"_s,
         {QDateTime::currentDateTime().addSecs(-12 * 60).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
    // START was set twelve minutes back in the database just above, so the station has used time
    // to charge for without the test waiting. Stopping writes exactly one accounting row in the
    // administrator's name.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/stop"), 200);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM ACCOUNTING WHERE PCNO = 'PC01' AND ADMIN = 'admin'"_s).toInt(), 1);
    answer = get(admin, "/api/v1/stations/PC01/bill");
    EXPECT_STATUS(answer, 200);
    const QJsonObject bill = answer.json().object();
    EXPECT_EQ(bill[u"others"_s].toArray().size(), 2);
    // Two coffees at 15 and one item at 5 make 35.
    EXPECT_EQ(bill[u"others_total"_s].toDouble(), 35);
    const double total = bill[u"total"_s].toDouble();
    // More than 35 means the time used is on the bill as well. Its exact price is left open; the
    // cash sent below is worked out from the total the server gave.
    EXPECT_GT(total, 35);
    EXPECT_EQ(bill[u"usage"_s].toArray().size(), 1);
    EXPECT_FALSE(bill[u"amount_in_words"_s].toString().isEmpty());
    // One unit too little must leave no trace: the next two checks find no cash row and no charge
    // marked as paid.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/bill", {{u"cash_received"_s, total - 1}}), 409);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM CASH"_s).toInt(), 0);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 1"_s).toInt(), 0);
    answer = post(admin, "/api/v1/stations/PC01/bill", {{u"cash_received"_s, total + 50}});
    EXPECT_STATUS(answer, 200);
    // With the total plus 50 handed over, the change is 50 whatever the time used cost.
    EXPECT_EQ(answer.json()[u"change"_s].toDouble(), 50);
    EXPECT_EQ(value(u"SELECT ADMIN FROM CASH WHERE PCNO = 'PC01'"_s).toString().trimmed(), u"admin"_s);
    // Saving the bill marks the charges as paid in the same step, so they cannot turn up on the
    // station's next bill.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0"_s).toInt(), 0);

    // A member joins, tops up and changes password; the password is stored hashed.
    answer = post(admin, "/api/v1/members", {{u"username"_s, u"lena"_s}, {u"password"_s, u"lena-pw"_s},
                                             {u"time_left"_s, 60}});
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(value(u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'lena'"_s).toDouble(), 60);
    const QString firstHash = value(u"SELECT PASSWORD FROM MEMBERS WHERE USERNAME = 'lena'"_s).toString();
    // The password was sent in clear text and must not be stored that way.
    EXPECT_TRUE(isPasswordHash(firstHash));
    EXPECT_STATUS(post(admin, "/api/v1/members/lena/minutes", {{u"add"_s, 30}}), 200);
    // The minutes are added to what is left, not put in its place: 60 and 30 make 90.
    EXPECT_EQ(value(u"SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'lena'"_s).toDouble(), 90);
    EXPECT_STATUS(post(admin, "/api/v1/members/lena/password", {{u"password"_s, u"new-pw"_s}}), 200);
    EXPECT_NE(value(u"SELECT PASSWORD FROM MEMBERS WHERE USERNAME = 'lena'"_s).toString(), firstHash);
    // User names are compared without regard to case, so LENA is the existing lena and is refused.
    // The count below confirms that no second member was added.
    EXPECT_STATUS(post(admin, "/api/v1/members", {{u"username"_s, u"LENA"_s}, {u"password"_s, u"x"_s}}), 409);
    EXPECT_EQ(get(admin, "/api/v1/members").json().array().size(), 1);

    // The station list: a station added, renamed and removed.
    answer = post(admin, "/api/v1/stations", {{u"pcno"_s, u"PC04"_s}, {u"ip"_s, u"127.0.0.9"_s}});
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(value(u"SELECT IP FROM PC WHERE PCNO = 'PC04'"_s).toString().trimmed(), u"127.0.0.9"_s);
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC04/rename", {{u"pcno"_s, u"Corner"_s}}), 200);
    // The address is still there under the new name, so renaming keeps the station's row instead
    // of starting an empty one.
    EXPECT_EQ(value(u"SELECT IP FROM PC WHERE PCNO = 'Corner'"_s).toString().trimmed(), u"127.0.0.9"_s);
    // PC03 has been in use since the transfer, and a station in use cannot be renamed. The same
    // request for an idle station would go through, as it did for PC04.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC03/rename", {{u"pcno"_s, u"Busy"_s}}), 409);
    EXPECT_STATUS(remove(admin, "/api/v1/stations/Corner"), 200);
    // The added station is gone again and the first three are left.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM PC"_s).toInt(), 3);

    // A remote command, the settings, the activity log and a report.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC02/command", {{u"command"_s, u"freeze"_s}}), 200);
    // The names are given in reverse order and one has a leading space. The answer must list them
    // trimmed and in station order.
    const HttpAnswer listed = post(admin, "/api/v1/stations/command",
                                   {{u"command"_s, u"unfreeze"_s}, {u"stations"_s, QJsonArray{u"PC03"_s, u" PC02"_s}}});
    // 202 says the command was accepted, not that the stations have carried it out.
    EXPECT_STATUS(listed, 202);
    EXPECT_EQ(listed.json().object().value(u"stations"_s).toArray(), (QJsonArray{u"PC02"_s, u"PC03"_s}));
    answer = post(admin, "/api/v1/charges-list", {{u"description"_s, u"Printing"_s}, {u"unit_price"_s, 2}});
    EXPECT_STATUS(answer, 200);
    EXPECT_TRUE(answer.body.contains("Printing"));
    EXPECT_EQ(value(u"SELECT UNITPRICE FROM OTHERSDESC WHERE DESCRIPT = 'Printing'"_s).toDouble(), 2);
    // The description alone decides whether a price is already listed, so another price under the
    // same text is a conflict and not an update.
    EXPECT_STATUS(post(admin, "/api/v1/charges-list", {{u"description"_s, u"Printing"_s}, {u"unit_price"_s, 3}}), 409);
    EXPECT_STATUS(remove(admin, "/api/v1/charges-list/Printing"), 200);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM OTHERSDESC"_s).toInt(), 0);
    EXPECT_STATUS(get(admin, "/api/v1/rates"), 200);
    EXPECT_STATUS(post(admin, "/api/v1/global-variables/RATEPERHR", {{u"value"_s, u"25"_s}}), 200);
    // The variable has been there with 20 since the set-up, so this changes an existing row.
    EXPECT_EQ(value(u"SELECT VAL FROM INITVAR WHERE ID = 'RATEPERHR'"_s).toString(), u"25"_s);
    // Asking from 0 gives the log from its beginning, so the line about the bill saved earlier
    // must be in it.
    answer = get(admin, "/api/v1/log?since=0");
    EXPECT_STATUS(answer, 200);
    EXPECT_TRUE(answer.body.contains("Bill saved -> PC01")) << answer.body.toStdString();
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    answer = get(admin, "/api/v1/reports/cash-count.pdf?date=" + today);
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(answer.headers.value("content-type"), "application/pdf");
    // A PDF file begins with these characters. This shows the body is a document and not an error
    // text sent with the right content type.
    EXPECT_TRUE(answer.body.startsWith("%PDF"));

    // Logged out, the cookie opens nothing.
    EXPECT_STATUS(remove(admin, "/api/v1/session"), 200);
    // The same cookie is sent once more. It is refused because the session has ended on the
    // server, whatever the browser still keeps.
    EXPECT_STATUS(get(admin, "/api/v1/stations"), 401);
}

TEST_F(AdminApiTest, RefusedRequestsChangeNothing)
{
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    // A second session of the same account, needed only for its token: a CSRF token belongs to one
    // session, not to a user, so it must not work with the first session's cookie.
    const ApiLogin other = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    const ApiLogin maria = logIn(u"maria"_s, u"maria-pw"_s);
    // Taken after the three logins, so that whatever a login may write does not count as a change.
    const QString before = tables();
    const QByteArray json = "application/json";
    const QByteArray start = R"({"minutes": 30})";
    // The headers are written out in full so that a case can leave out or swap a single one while
    // the rest would be accepted.
    const struct {
        const char *name;
        QByteArray method;
        QByteArray path;
        QByteArray body;
        Headers headers;
        int status;
    } cases[] = {
        {"no session", "POST", "/api/v1/stations/PC01/start", start, {{"Content-Type", json}}, 401},
        {"made-up session", "GET", "/api/v1/stations", {}, {{"Cookie", "kuv_session=0123abcd"}}, 401},
        {"no CSRF token", "POST", "/api/v1/stations/PC01/start", start,
         {{"Cookie", admin.cookie}, {"Content-Type", json}}, 403},
        {"another session's token", "POST", "/api/v1/stations/PC01/start", start,
         {{"Cookie", admin.cookie}, {"X-CSRF-Token", other.csrf}, {"Content-Type", json}}, 403},
        {"logout without token", "DELETE", "/api/v1/session", {}, {{"Cookie", admin.cookie}}, 403},
        {"not the chief administrator", "GET", "/api/v1/members", {}, {{"Cookie", maria.cookie}}, 403},
        {"a member added by another", "POST", "/api/v1/members", R"({"username":"eve","password":"pw"})",
         {{"Cookie", maria.cookie}, {"X-CSRF-Token", maria.csrf}, {"Content-Type", json}}, 403},
        {"a station added by another", "POST", "/api/v1/stations", R"({"pcno":"PC09","ip":"127.0.0.9"})",
         {{"Cookie", maria.cookie}, {"X-CSRF-Token", maria.csrf}, {"Content-Type", json}}, 403},
        {"a station removed by another", "DELETE", "/api/v1/stations/PC02", {},
         {{"Cookie", maria.cookie}, {"X-CSRF-Token", maria.csrf}}, 403},
        {"a price added by another", "POST", "/api/v1/charges-list", R"({"description":"Tea","unit_price":1})",
         {{"Cookie", maria.cookie}, {"X-CSRF-Token", maria.csrf}, {"Content-Type", json}}, 403},
        {"an unknown price removed", "DELETE", "/api/v1/charges-list/Nothing", {},
         {{"Cookie", admin.cookie}, {"X-CSRF-Token", admin.csrf}}, 404},
        {"an unknown station removed", "DELETE", "/api/v1/stations/PC99", {},
         {{"Cookie", admin.cookie}, {"X-CSRF-Token", admin.csrf}}, 404},
        {"a form post", "POST", "/api/v1/stations/PC01/start", "minutes=30",
         {{"Cookie", admin.cookie}, {"X-CSRF-Token", admin.csrf}, {"Content-Type", "text/plain"}}, 415},
    };
    // 401 means there is no valid session, 403 that there is one but its token or its rights do
    // not suffice. The form post carries a valid cookie and token, so its 415 can only come from
    // the content type.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STATUS(web.send(c.method, c.path, c.body, c.headers), c.status);
    }

    // What a logged-in browser with its token may still not send.
    const struct {
        // These requests all go out with the chief administrator's cookie, token and content type,
        // so a refusal can only come from the path or the body. 400 is for a body that cannot be
        // accepted, including a station name that is already taken, 404 for a station or member
        // that does not exist, and 409 for a station in the wrong state, such as stopping one that
        // is idle.
        const char *name;
        QByteArray path;
        QByteArray body;
        int status;
    } bodies[] = {
        {"malformed JSON", "/api/v1/stations/PC01/start", R"({"minutes": 30)", 400},
        {"a list for an object", "/api/v1/stations/PC01/start", "[30]", 400},
        {"minutes as text", "/api/v1/stations/PC01/start", R"({"minutes": "30"})", 400},
        {"negative minutes", "/api/v1/stations/PC01/start", R"({"minutes": -5})", 400},
        {"an unknown kind", "/api/v1/stations/PC01/start", R"({"minutes": 5, "kind": "gift"})", 400},
        {"a rate beyond 16 bits", "/api/v1/stations/PC01/start", R"({"rate_per_hour": 40000})", 400},
        {"an unknown station", "/api/v1/stations/PC99/start", R"({"minutes": 5})", 404},
        {"a station name with a quote", "/api/v1/stations/PC01'--/stop", "{}", 404},
        {"an idle station stopped", "/api/v1/stations/PC01/stop", "{}", 409},
        {"an idle station paused", "/api/v1/stations/PC01/pause", "{}", 409},
        {"a transfer to nowhere", "/api/v1/stations/PC01/transfer", R"({"to": "PC99"})", 404},
        {"a transfer of an idle station", "/api/v1/stations/PC01/transfer", R"({"to": "PC02"})", 409},
        {"an unknown command", "/api/v1/stations/PC01/command", R"({"command": "format-disk"})", 400},
        {"an unknown command to all", "/api/v1/stations/command", R"({"command": "format-disk", "stations": "all"})", 400},
        {"a command to some stations", "/api/v1/stations/command", R"({"command": "freeze", "stations": "some"})", 400},
        {"a command to an empty list", "/api/v1/stations/command", R"({"command": "freeze", "stations": []})", 400},
        {"a command to a number", "/api/v1/stations/command", R"({"command": "freeze", "stations": [1]})", 400},
        {"a command to an unknown station", "/api/v1/stations/command",
         R"({"command": "shutdown", "stations": ["PC01", "PC99"]})", 404},
        {"a charge without price", "/api/v1/stations/PC01/charges", R"({"description": "Tea", "qty": 1})", 400},
        {"a charge with a control character", "/api/v1/stations/PC01/charges",
         "{\"description\": \"Tea\\u0007\\u001b[2J\", \"qty\": 1, \"unit_price\": 2}", 400},
        {"a charge of 51 characters", "/api/v1/stations/PC01/charges",
         "{\"description\": \"" + QByteArray(51, 'x') + "\", \"qty\": 1, \"unit_price\": 2}", 400},
        {"a blank charge", "/api/v1/stations/PC01/charges", R"({"description": "   ", "qty": 1, "unit_price": 2})", 400},
        {"a negative quantity", "/api/v1/stations/PC01/charges", R"({"description": "Tea", "qty": -1, "unit_price": 2})", 400},
        {"cash as text", "/api/v1/stations/PC01/bill", R"({"cash_received": "lots"})", 400},
        {"top-up of an unknown member", "/api/v1/members/nobody/minutes", R"({"add": 10})", 404},
        {"top-up as text", "/api/v1/members/nobody/minutes", R"({"add": "ten"})", 400},
        {"a member without password", "/api/v1/members", R"({"username": "eve"})", 400},
        {"a member named with a tab", "/api/v1/members", "{\"username\": \"e\\tve\", \"password\": \"pw\"}", 400},
        {"a new password for nobody", "/api/v1/members/nobody/password", R"({"password": "pw"})", 404},
        {"a station named as another", "/api/v1/stations", R"({"pcno": "PC02", "ip": "127.0.0.9"})", 400},
        {"a station without address", "/api/v1/stations", R"({"pcno": "PC09"})", 400},
        {"a station at a host name", "/api/v1/stations", R"({"pcno": "PC09", "ip": "evil.example"})", 400},
        {"a station renamed as another", "/api/v1/stations/PC01/rename", R"({"pcno": "PC02"})", 400},
        {"a price of 41 characters", "/api/v1/charges-list",
         "{\"description\": \"" + QByteArray(41, 'p') + "\", \"unit_price\": 1}", 400},
        {"a price as text", "/api/v1/charges-list", R"({"description": "Tea", "unit_price": "1"})", 400},
        // A missing variable is added; a name no variable could have is refused.
        {"a global variable in small letters", "/api/v1/global-variables/no_such", R"({"value": "1"})", 400},
    };
    // Some rows fix an order or a limit. A top-up of "ten" for an unknown member gives 400, while
    // 10 for the same member gives 404, so the body is checked before the member is looked up. A
    // list with one unknown station is refused as a whole, although PC01 in it exists. 51
    // characters are one too many for a charge and 41 for a price.
    for (const auto &c : bodies) {
        SCOPED_TRACE(c.name);
        EXPECT_STATUS(web.send("POST", c.path, c.body,
                               {{"Cookie", admin.cookie}, {"X-CSRF-Token", admin.csrf}, {"Content-Type", json}}),
                      c.status);
    }
    // February has no 30th, so a date of the right shape must still be checked against the
    // calendar. The next request has a real date but an unknown report, which is a 404.
    EXPECT_STATUS(get(admin, "/api/v1/reports/cash-count.pdf?date=2026-02-30"), 400);
    EXPECT_STATUS(get(admin, "/api/v1/reports/no-such.pdf?date=2026-02-03"), 404);
    EXPECT_STATUS(get(admin, "/api/v1/log?since=minus"), 400);
    EXPECT_STATUS(get(admin, "/api/v1/no-such-path"), 404);
    // The path exists but not for this method, so the answer is 405 and not 404.
    EXPECT_STATUS(web.send("PUT", "/api/v1/stations", {}, {{"Cookie", admin.cookie}}), 405);
    // One comparison covers every request above. A single write by any of them fails here, though
    // the failure does not say which one did it.
    EXPECT_EQ(tables(), before);
}

// The chief administrator adds a named rate as the rates grid adds one; nobody else may,
// and a rate without a description or a number is refused with nothing written.
TEST_F(AdminApiTest, TheChiefAdministratorAddsANamedRate)
{
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    const ApiLogin maria = logIn(u"maria"_s, u"maria-pw"_s);
    // Only the difference is checked later, so the test does not depend on how many rates a new
    // café starts with.
    const int before = value(u"SELECT COUNT(*) FROM RATES"_s).toInt();
    const QJsonObject night{{u"description"_s, u"Night"_s}, {u"rate_per_hour"_s, 15}};
    // The same rate is accepted from the chief administrator below, so only the account can be the
    // reason for this refusal.
    EXPECT_STATUS(post(maria, "/api/v1/rates", night), 403);
    EXPECT_STATUS(post(admin, "/api/v1/rates", QJsonObject{{u"description"_s, u" "_s}, {u"rate_per_hour"_s, 15}}), 400);
    EXPECT_STATUS(post(admin, "/api/v1/rates",
                       QJsonObject{{u"description"_s, u"Night"_s}, {u"rate_per_hour"_s, u"fifteen"_s}}),
                  400);
    // Checked once after all three refusals, before the valid request adds its row.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM RATES"_s).toInt(), before);

    const HttpAnswer added = post(admin, "/api/v1/rates", night);
    EXPECT_STATUS(added, 200);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM RATES"_s).toInt(), before + 1);
    EXPECT_DOUBLE_EQ(value(u"SELECT RATE FROM RATES WHERE DESCRIPT = 'Night'"_s).toDouble(), 15.0);
    // The answer to the addition already holds the list of rates with the new one in it.
    const QJsonArray listed = added.json().object().value(u"rates"_s).toArray();
    // Looks through the whole list, since other rates may be in it and their order is not part of
    // this test.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const QJsonValue &rate) {
        return rate.toObject().value(u"description"_s).toString() == u"Night"_s;
    })) << added.body.toStdString();
}

// A café used only through the browser: an administrator's clear-text password from an
// older release is stored as a hash at the first API login, which goes on working.
TEST_F(AdminApiTest, ALoginRewritesAClearTextPasswordAsAHash)
{
    // Stored as plain text on purpose, unlike maria's password in the set-up.
    exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES ('old', 'plain pw')"_s);
    logIn(u"old"_s, u"plain pw"_s);
    const QString stored = value(u"SELECT PASSWORD FROM USERS WHERE USERNAME = 'old'"_s).toString();
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    // Being in the form of a hash is not enough: it must be the hash of this password, or the
    // administrator would be locked out by the login that wrote it.
    EXPECT_TRUE(verifyPassword(stored, u"plain pw"_s));
    // The first login was checked against the clear text. This one has only the hash to go by.
    logIn(u"old"_s, u"plain pw"_s);
}

TEST_F(AdminApiTest, OnlyAllowedAddressesAreAnswered)
{
    // A copy of the usual connection with only the sender's address changed, so nothing else can
    // explain the refusals.
    HttpExchange stranger = web;
    stranger.from = STRANGER;
    for (const QByteArray path : {"/api/v1/stations", "/admin/"}) {
        SCOPED_TRACE(path.constData());
        EXPECT_STATUS(stranger.send("GET", path), 403);
    }
    const QByteArray body = R"({"user": "admin", "password": ")" + TempCafe::ADMIN_PASSWORD.toLatin1() + "\"}";
    // The password is the right one, so the address alone decides. It counts for logging in as
    // well as for the pages and the other routes.
    EXPECT_STATUS(stranger.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}}), 403);
    // The log line arrives from another process, so the test waits for it instead of looking once.
    EXPECT_TRUE(kuv->waitForStderr(u"Web access from :  / IP : 127.0.0.7 is not allowed"_s, WAIT_MS));

    // The pages themselves come with a policy that forbids inline script.
    const HttpAnswer page = web.send("GET", "/admin/");
    EXPECT_STATUS(page, 200);
    // Scripts may come from the server's own files only, so markup stored in a text, like the
    // charge with an onerror attribute, cannot run when a page shows it. The page has to load its
    // own code from a file for the same reason, which is checked next.
    EXPECT_TRUE(page.headers.value("content-security-policy").contains("script-src 'self'"));
    EXPECT_FALSE(page.headers.value("content-security-policy").contains("unsafe-inline"));
    EXPECT_TRUE(page.body.contains("<script type=\"module\" src=\"/admin/app.js\">"));
    EXPECT_STATUS(web.send("GET", "/admin/app.js"), 200);
    // A path must not climb out of the folder of the pages. The next line asks for the same file
    // with dots and slash percent-encoded, which would get through if the path were checked before
    // it is decoded.
    EXPECT_STATUS(web.send("GET", "/admin/../var.ini"), 404);
    EXPECT_STATUS(web.send("GET", "/admin/%2e%2e%2fvar.ini"), 404);
}

TEST_F(AdminApiTest, WrongPasswordsAreRefusedSlowerAndLogged)
{
    const QByteArray wrong = R"({"user": "admin", "password": "guess"})";
    // Each attempt gets the same plain 401, the sixth like the first. The repetition shows in the
    // log, not in the status.
    for (int attempt = 0; attempt < 6; ++attempt)
        EXPECT_STATUS(web.send("POST", "/api/v1/session", wrong, {{"Content-Type", "application/json"}}), 401);
    EXPECT_TRUE(kuv->waitForStderr(u"Repeated wrong web passwords from 127.0.0.1"_s, WAIT_MS))
        << kuv->standardError().toStdString();
    // The right password still goes through.
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    // Wrong guesses do not lock the account or the address, or an administrator could be shut out
    // by somebody else's typing.
    EXPECT_STATUS(get(admin, "/api/v1/stations"), 200);
}

// A name with "/" is one path segment when percent-encoded.
TEST_F(AdminApiTest, AStationNamedWithASlashIsStartedChargedAndBilled)
{
    // The name goes straight into the database, so the test depends only on how the routes read
    // it.
    exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('A/B', '127.0.0.5', 0, 0, 0, '', 'STOP')"_s);
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    EXPECT_STATUS(post(admin, "/api/v1/stations/A%2FB/start", {{u"minutes"_s, 30}}), 200);
    // The path must be split at its slashes before %2F is decoded. The other way round, "A/B"
    // would become two segments and no route would match.
    EXPECT_FALSE(value(u"SELECT START FROM PC WHERE PCNO = 'A/B'"_s).isNull());
    EXPECT_STATUS(post(admin, "/api/v1/stations/A%2FB/stop"), 200);
    // Written with a small f here and a capital elsewhere: both forms of the encoding must lead to
    // the same station.
    EXPECT_STATUS(post(admin, "/api/v1/stations/A%2fB/charges",
                       {{u"description"_s, u"Coffee"_s}, {u"qty"_s, 2}, {u"unit_price"_s, 15}}),
                  200);
    const HttpAnswer bill = get(admin, "/api/v1/stations/A%2FB/bill");
    EXPECT_STATUS(bill, 200);
    // Two coffees at 15 make 30. The time used is counted apart from this sum.
    EXPECT_EQ(bill.json()[u"others_total"_s].toVariant().toDouble(), 30) << bill.body.toStdString();
    // 50 covers the 30 for the coffee and leaves 20 for the few moments between start and stop.
    EXPECT_STATUS(post(admin, "/api/v1/stations/A%2FB/bill", {{u"cash_received"_s, 50}}), 200);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM CASH"_s).toInt(), 1);
    // Unencoded, the slash parts the path: no such route.
    EXPECT_STATUS(get(admin, "/api/v1/stations/A/B/bill"), 404);
}

TEST_F(AdminApiTest, AnIdleSessionEnds)
{
    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    EXPECT_STATUS(get(admin, "/api/v1/stations"), 200);
    // One second past the limit. Nothing may be sent with this session during the wait, since a
    // request would make it active again.
    QThread::sleep(IDLE_SECONDS + 1);
    // Read from the database directly, not through the API, so it does not touch the session. It
    // is taken after the wait so that only the refused request lies between the two readings.
    const QString before = tables();
    // Cookie and token are the ones that worked before the wait. The answer is 401, as if nobody
    // had logged in, and the station must not start.
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/start", {{u"minutes"_s, 30}}), 401);
    EXPECT_EQ(tables(), before);
}

} // namespace
