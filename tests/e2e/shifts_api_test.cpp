// The counter's shifts through the administration API of `kuv --headless`: a shift opened,
// a bill saved in it, the server killed and started again mid-shift, the shift found with
// its cash and closed with the count; the rights and refusals around it.

#include "common/passwordhash.h"
#include "support/apisession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

class ShiftsApiTest : public ApiSessionTest
{
protected:
    void SetUp() override
    {
        ApiSessionTest::SetUp();
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
             u"VALUES ('PC01', '127.0.0.2', 0, 0, 0, 'Anonymous', 'STOP')"_s);
        for (const char *name : {"maria", "jose"})
            exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"_s,
                 {QLatin1String(name), hashPassword(QLatin1String(name) + u"-pw"_s)});
        startServer();
    }

    // An unpaid usage record of `amount` on PC01, as a stop writes it.
    void owe(double amount)
    {
        exec(u"INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, AMOUNT, PAID, ADMIN, "
             u"MEMBER, MEMBERFLAG) VALUES ('PC01', '2026-12-13 17:00:00', 60, 0.5, ?, 0, 'maria', "
             u"'Anonymous', 0)"_s,
             {amount});
    }

    // maria and jose log in with their name and "-pw".
    ApiLogin logIn(const QString &user) { return ApiSessionTest::logIn(user, user + u"-pw"_s); }
    using ApiSessionTest::logIn;
};

TEST_F(ShiftsApiTest, AShiftOutlivesAServerStoppedMidShiftAndClosesWithItsCash)
{
    ApiLogin maria = logIn(u"maria"_s);
    EXPECT_EQ(get(maria, "/api/v1/shifts/current").json()[u"open"_s].toBool(true), false);
    HttpAnswer answer = post(maria, "/api/v1/shifts", {{u"opening_float"_s, 200}});
    EXPECT_STATUS(answer, 201);
    const int id = answer.json()[u"id"_s].toInt();
    EXPECT_STATUS(post(maria, "/api/v1/shifts", {{u"opening_float"_s, 100}}), 409);

    // 30 owed, 50 handed over, 20 back.
    owe(30);
    EXPECT_STATUS(post(maria, "/api/v1/stations/PC01/bill", {{u"cash_received"_s, 50}}), 200);

    kuv->sendSignal(SIGKILL);
    ASSERT_NE(kuv->waitForExit(), -1);
    startServer();

    maria = logIn(u"maria"_s);
    answer = get(maria, "/api/v1/shifts/current");
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(answer.json()[u"id"_s].toInt(), id);
    EXPECT_EQ(answer.json()[u"figures"_s][u"cash_taken"_s].toDouble(), 50);
    EXPECT_EQ(answer.json()[u"figures"_s][u"expected"_s].toDouble(), 230);

    // Somebody else sees that a shift is open, not its cash, and may not close it.
    const ApiLogin jose = logIn(u"jose"_s);
    answer = get(jose, "/api/v1/shifts/current");
    EXPECT_EQ(answer.json()[u"admin"_s].toString(), u"maria"_s);
    EXPECT_FALSE(answer.json().object().contains(u"figures"_s));
    const QByteArray close = "/api/v1/shifts/" + QByteArray::number(id) + "/close";
    EXPECT_STATUS(post(jose, close, {{u"counted"_s, 230}}), 403);
    EXPECT_STATUS(get(jose, "/api/v1/shifts/" + QByteArray::number(id)), 403);
    EXPECT_TRUE(get(jose, "/api/v1/shifts").json().array().isEmpty());
    // Closing needs the count.
    EXPECT_STATUS(post(maria, close), 400);
    EXPECT_STATUS(post(maria, close, {{u"counted"_s, -1}}), 400);
    EXPECT_STATUS(web.send("POST", close, R"({"counted":230})", {{"Content-Type", "application/json"}}), 401);

    answer = post(maria, close, {{u"counted"_s, 225}});
    EXPECT_STATUS(answer, 200);
    EXPECT_EQ(answer.json()[u"figures"_s][u"difference"_s].toDouble(), -5);
    EXPECT_EQ(value(u"SELECT SHIFT FROM CASH"_s).toInt(), id);
    EXPECT_STATUS(post(maria, close, {{u"counted"_s, 225}}), 409);

    // A bill saved with no shift open waits for the next one.
    owe(10);
    EXPECT_STATUS(post(jose, "/api/v1/stations/PC01/bill", {{u"cash_received"_s, 10}}), 200);
    EXPECT_STATUS(post(jose, "/api/v1/shifts", {{u"opening_float"_s, 100}}), 201);
    answer = get(jose, "/api/v1/shifts/current");
    EXPECT_EQ(answer.json()[u"figures"_s][u"carried_in"_s].toInt(), 1);
    EXPECT_EQ(answer.json()[u"figures"_s][u"expected"_s].toDouble(), 110);

    const ApiLogin admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
    EXPECT_EQ(get(admin, "/api/v1/shifts").json().array().size(), 2);
    const HttpAnswer pdf = get(admin, "/api/v1/shifts/" + QByteArray::number(id) + "/report.pdf");
    EXPECT_STATUS(pdf, 200);
    EXPECT_TRUE(pdf.body.startsWith("%PDF")) << pdf.body.left(20).toStdString();
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    EXPECT_EQ(get(admin, "/api/v1/shifts/days/" + today).json()[u"shifts"_s].toArray().size(), 2);
    EXPECT_STATUS(get(admin, "/api/v1/shifts/days/13-12-2026"), 404);
}

} // namespace
