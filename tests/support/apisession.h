#pragma once

// `kuv --headless` on a temporary café, driven through its administration API: the café's
// rows written before the start, the server started (and started again), sessions logged in
// and requests sent with their session cookie and CSRF token, the database read back.

#include "common/ports.h"
#include "httpexchange.h"
#include "listenerports.h"
#include "loopbackserver.h"
#include "programprocess.h"
#include "tempcafe.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

#define EXPECT_STATUS(answer, code) EXPECT_EQ((answer).status, code) << (answer).body.toStdString()

// A logged-in browser: its cookie and CSRF token.
struct ApiLogin {
    QByteArray cookie;
    QByteArray csrf;
};

class ApiSessionTest : public ::testing::Test
{
protected:
    static inline const QHostAddress SERVER{QStringLiteral("127.0.0.1")};
    static constexpr int WAIT_MS = 20000;

    // The server on the loopback, on free ports, with only 127.0.0.1 let into the console.
    void SetUp() override
    {
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {}));
    }

    void startServer(const QProcessEnvironment &environment = {})
    {
        kuv = std::make_unique<ProgramProcess>(
            QStringLiteral("server/kuv"),
            QStringList{QStringLiteral("--home"), cafe.folder(), QStringLiteral("--headless")}, environment);
        ASSERT_TRUE(kuv->waitForStderr(QStringLiteral("kuv: started in"))) << kuv->standardError().toStdString();
        web = HttpExchange{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(cafe.db());
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant &value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // The first value of the first row, or an invalid one.
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(cafe.db());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        return query.exec() && query.next() ? query.value(0) : QVariant();
    }

    // A session cookie is only for this site's requests and out of reach of its scripts.
    ApiLogin logIn(const QString &user, const QString &password)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("user"), user},
                                                          {QStringLiteral("password"), password}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer answer = web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const QByteArray cookie = answer.headers.value("set-cookie");
        EXPECT_TRUE(cookie.contains("HttpOnly") && cookie.contains("SameSite=Strict") && cookie.contains("Path=/"))
            << cookie.toStdString();
        return {cookie.left(cookie.indexOf(';')),
                answer.json().object().value(QStringLiteral("csrf")).toString().toLatin1()};
    }

    HttpAnswer get(const ApiLogin &login, const QByteArray &path)
    {
        return web.send("GET", path, {}, {{"Cookie", login.cookie}});
    }

    HttpAnswer post(const ApiLogin &login, const QByteArray &path, const QJsonObject &body = {})
    {
        return web.send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                        {{"Cookie", login.cookie}, {"X-CSRF-Token", login.csrf},
                         {"Content-Type", "application/json"}});
    }

    HttpAnswer remove(const ApiLogin &login, const QByteArray &path)
    {
        return web.send("DELETE", path, {}, {{"Cookie", login.cookie}, {"X-CSRF-Token", login.csrf}});
    }

    TempCafe cafe;
    std::unique_ptr<ProgramProcess> kuv;
    HttpExchange web;
};
