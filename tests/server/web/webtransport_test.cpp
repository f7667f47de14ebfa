// The web console on a listener that speaks TLS (real connections on 127.0.0.x): a plain
// request is sent to the same address over HTTPS, but for the café authority's certificate
// and, where the café asks for it, the original station page; a Host header that names
// another server is refused over either; over TLS every answer carries HSTS and the API's
// cookie is Secure.

#include "server/comms/server/server.h"
#include "server/core/webcertificate.h"
#include "server/web/api/adminapi.h"
#include "server/web/webconsole.h"
#include "server/web/webhostnames.h"
#include "server/web/webtransport.h"
#include "common/getvarini.h"
#include "common/passwordhash.h"
#include "support/httpexchange.h"
#include "support/stationfixture.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostInfo>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress BROWSER(u"127.0.0.2"_s);
constexpr int WAIT_MS = 5000;

class WebTransportTest : public ::testing::Test, public StationFixture
{
protected:
    void SetUp() override
    {
        writeVarIni({});
        exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"_s, {u"ana"_s, hashPassword(u"open sesame"_s)});
        Result<WebCertificate> made = WebCertificate::make({u"kuv.lan"_s}, {SERVER}, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        certificate.emplace(std::move(made).value());
        console.setAdminApi(new AdminApi(AdminApiServices{context, operations}, &console));
        console.setCertificate(*certificate);
        ASSERT_TRUE(web.StartServer(0, SERVER.toString()));
    }

    void writeVarIni(const QByteArray &more)
    {
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("ALLOWEDHOSTS=127.0.0.2\nWEBHOSTNAMES=kuv.lan, counter\n" + more);
        ini.close();
        varIni.ReadFile(ini.fileName());
        context.varIni = &varIni;
    }

    HttpAnswer ask(bool tls, const QByteArray &request)
    {
        const HttpExchange exchange{SERVER, web.ServerPort(), BROWSER, WAIT_MS, tls};
        return exchange.sendRaw(request);
    }

    static QByteArray get(const QByteArray &path, const QByteArray &host)
    {
        return "GET " + path + " HTTP/1.1\r\n" + (host.isEmpty() ? QByteArray() : "Host: " + host + "\r\n") + "\r\n";
    }

    getvarini varIni;
    Server web;
    WebConsole console{web, context, operations};
    std::optional<WebCertificate> certificate;
};

TEST_F(WebTransportTest, PlainRequestsAreSentToHttps)
{
    const QByteArray port = QByteArray::number(web.ServerPort());
    struct Case {
        QByteArray request;
        QByteArray location;
    };
    const Case cases[] = {
        {get("/", "kuv.lan:" + port), "https://kuv.lan:" + port + "/"},
        {get("/admin/?tab=2", "counter"), "https://counter/admin/?tab=2"},
        {"POST /api/v1/session HTTP/1.1\r\nHost: 127.0.0.1:" + port
             + "\r\nContent-Length: 36\r\n\r\n{\"user\":\"ana\",\"password\":\"open sesame\"}",
         "https://127.0.0.1:" + port + "/api/v1/session"},
        // HTTP/1.0 without a Host: the listener's own address.
        {"POST / HTTP/1.0\r\nContent-Length: 37\r\n\r\nWEBUSERNAME=ana&WEBPASSWORD=open+sesame",
         "https://127.0.0.1:" + port + "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const HttpAnswer answer = ask(false, c.request);
        EXPECT_EQ(answer.status, 308);
        EXPECT_EQ(answer.headers.value("location"), c.location);
        EXPECT_FALSE(answer.headers.contains("set-cookie"));
        EXPECT_FALSE(answer.headers.contains("strict-transport-security"));
        EXPECT_FALSE(answer.body.contains("KUV WEB INTERFACE"));
    }
}

TEST_F(WebTransportTest, ThePlainStationPageAnswersOnlyWhereTheCafeAsksForIt)
{
    writeVarIni("WEB_PLAIN_STATION_PAGE=1\n");
    const HttpAnswer page = ask(false, get("/", "127.0.0.1"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("KUV WEB INTERFACE"));
    EXPECT_FALSE(page.headers.contains("strict-transport-security"));
    // The administration never answers plain.
    EXPECT_EQ(ask(false, get("/admin/", "127.0.0.1")).status, 308);
    EXPECT_EQ(ask(false, get("/api/v1/stations", "127.0.0.1")).status, 308);
}

TEST_F(WebTransportTest, ThePhonesCertificateToTrustIsServedPlainAndOverHttps)
{
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over HTTPS" : "plain");
        const HttpAnswer answer = ask(tls, get(WebTransport::AUTHORITY_PATH.toLatin1(), "kuv.lan"));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.headers.value("content-type"), "application/x-x509-ca-cert");
        const QList<QSslCertificate> served = QSslCertificate::fromData(answer.body, QSsl::Pem);
        ASSERT_EQ(served.size(), 1);
        EXPECT_EQ(served.first(), certificate->authority());
    }
}

TEST_F(WebTransportTest, AHostHeaderMustNameThisServer)
{
    const QByteArray port = QByteArray::number(web.ServerPort());
    const QByteArray machine = QHostInfo::localHostName().toLatin1();
    struct Case {
        QByteArray host;
        bool answered;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:" + port, true},
        {"localhost:" + port, true},
        {machine, true},
        {machine.toUpper() + ":" + port, true},
        {"KUV.lan", true},
        {"counter.", true},
        {"evil.example", false},
        {"kuv.lan.evil.example", false},
        {"127.0.0.1.nip.io", false},
        {"10.250.250.250", false},
        {"kuv.lan:http", false},
        {"[::1", false},
        {"::1", false},
    };
    for (const Case &c : cases) {
        for (const bool tls : {true, false}) {
            SCOPED_TRACE(c.host.toStdString() + (tls ? " over HTTPS" : " plain"));
            const HttpAnswer answer = ask(tls, get("/", c.host));
            EXPECT_EQ(answer.status, !c.answered ? 421 : tls ? 200 : 308);
            EXPECT_EQ(answer.body.contains("KUV WEB INTERFACE"), c.answered && tls);
        }
    }
}

TEST_F(WebTransportTest, OverHttpsAnswersCarryHstsAndTheSessionCookieIsSecure)
{
    const HttpAnswer page = ask(true, get("/", "kuv.lan"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.value("strict-transport-security"), "max-age=31536000");

    const QByteArray body = R"({"user":"ana","password":"open sesame"})";
    const HttpAnswer login = ask(true, "POST /api/v1/session HTTP/1.1\r\nHost: kuv.lan\r\nContent-Type: "
                                       "application/json\r\nContent-Length: "
                                           + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(login.status, 200) << login.body.toStdString();
    EXPECT_EQ(login.headers.value("strict-transport-security"), "max-age=31536000");
    const QByteArray cookie = login.headers.value("set-cookie");
    EXPECT_TRUE(cookie.startsWith(AdminApi::COOKIE + '=')) << cookie.toStdString();
    EXPECT_TRUE(cookie.endsWith("; Secure")) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains("HttpOnly"));
}

TEST(WebHostNamesTest, TheHostOfAHeader)
{
    struct Case {
        QByteArray header;
        QString host;
    };
    const Case cases[] = {
        {"kuv.lan", u"kuv.lan"_s},      {"KUV.LAN:5161", u"kuv.lan"_s}, {" kuv.lan. ", u"kuv.lan"_s},
        {"[::1]:5161", u"::1"_s},       {"[::1]", u"::1"_s},            {"10.0.0.1:80", u"10.0.0.1"_s},
        {"::1", QString()},             {"[::1]x", QString()},          {"kuv.lan:", u"kuv.lan"_s},
        {"kuv.lan:123456", QString()},  {"kuv.lan:8a", QString()},      {"", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebHostNames::hostOf(c.header), c.host) << c.header.toStdString();
}

} // namespace
