// A sniffer on the café network (a raw packet socket on the loopback, where a signed
// `kuv --headless`, its browsers and a keyed `client --dry-run` station talk) reads every
// byte of an administrator's API login and later request, a login to the original web
// console and its next page, and a member's login and logout at the station: no password,
// session cookie, CSRF token or console session token is among them.

#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "common/ports.h"
#include "common/signedmessage.h"
#include "server/core/db/sqlrunner.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/loopbacksniffer.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/webconsolepost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.7"_s);
const QString ADMIN_PASSWORD = u"Adm1nSecretZq"_s;
const QString MEMBER_PASSWORD = u"MemberSecretXv"_s;
constexpr int WAIT_MS = 20000;

class SniffedSecretsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!sniffer.listening())
            GTEST_SKIP() << "no raw packet socket on lo (needs root or CAP_NET_RAW): "
                         << sniffer.error().toStdString();
        ASSERT_TRUE(home.isValid());
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('PC07', ?, 30, 0, 0, '', 'STOP')"_s,
             {STATION.toString()});
        exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('bob', ?, 45, 60)"_s,
             {hashPassword(MEMBER_PASSWORD)});
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        ctlReg registry(ctlReg::defaultFilePath(cafe.folder()));
        key.saveTo(registry, CafeKey::SERVER_KEY_PATH);
        QFile keyFile(home.filePath(u"station.key"_s));
        ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(key.toText() + '\n');
        keyFile.close();
        keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION}));
        kuv = std::make_unique<ProgramProcess>(u"server/kuv"_s, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, home.filePath(u"registry.reg"_s));
        station = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, home.path(), u"--server"_s,
                        SERVER.toString(), u"--key-file"_s, keyFile.fileName()},
            env);
        ASSERT_TRUE(station->waitForStderr(u"commands and replies are taken only signed with the café key"_s))
            << station->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    bool stationSays(const QString &text)
    {
        return ProgramProcess::waitUntil([&] { return station->standardError().contains(text); }, WAIT_MS);
    }

    // An administrator logs in through the API and asks for the session again; what the
    // session and its page hand the browser.
    QList<QByteArray> apiLogin()
    {
        const HttpExchange web{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        const HttpAnswer login = web.send("POST", "/api/v1/session",
                                          R"({"user":"admin","password":")" + ADMIN_PASSWORD.toLatin1() + R"("})",
                                          {{"Content-Type", "application/json"}});
        EXPECT_EQ(login.status, 200) << login.body.toStdString();
        const QByteArray cookie = login.headers.value("set-cookie").split(';').value(0);
        const QByteArray csrf = login.json().object().value(u"csrf"_s).toString().toLatin1();
        EXPECT_EQ(web.send("GET", "/api/v1/session", {}, {{"Cookie", cookie}}).status, 200);
        return {cookie.mid(cookie.indexOf('=') + 1), csrf};
    }

    // The original web console's login and the next page, which carries its session token.
    QByteArray consoleLogin()
    {
        const QString page = webConsolePost(SERVER, port(PortId::Web),
                                            {{u"WEBUSERNAME"_s, u"admin"_s}, {u"WEBPASSWORD"_s, ADMIN_PASSWORD}});
        static const QRegularExpression hidden(u"name='WEBPASSWORD' value='([^']*)'"_s);
        const QString token = hidden.match(page).captured(1);
        EXPECT_FALSE(token.isEmpty()) << page.toStdString();
        EXPECT_TRUE(webConsolePost(SERVER, port(PortId::Web),
                                   {{u"WEBUSERNAME"_s, u"admin"_s}, {u"WEBPASSWORD"_s, token}, {u"ACTION"_s, u"1"_s},
                                    {u"SUBMIT"_s, u"Refresh"_s}})
                        .contains(u"PC07"_s));
        return token.toLatin1();
    }

    // A member logs in at the station and out again.
    void memberVisit()
    {
        // The login controls, as the console's Enable Login shows them.
        QUdpSocket server;
        ASSERT_TRUE(server.bind(SERVER, 0));
        MessageSigner signer(key, clock);
        const QByteArray enable = signer.sign("LOGINENABLE", SignedMessage::Direction::Command, STATION);
        ASSERT_EQ(server.writeDatagram(enable, STATION, port(PortId::ClientCommand)), enable.size());
        ASSERT_TRUE(stationSays(u"carrying out LOGINENABLE from 127.0.0.1"_s)) << station->standardError().toStdString();
        station->writeInput("type txtUsername bob\ntype txtPassword " + MEMBER_PASSWORD.toLatin1() + "\nclick cmdLogin\n");
        ASSERT_TRUE(stationSays(u"login accepted: countdown of 45 minutes started"_s)) << station->standardError().toStdString();
        station->writeInput("trigger mnuLogout\n");
        ASSERT_TRUE(stationSays(u"sent LOGOU to 127.0.0.1"_s)) << station->standardError().toStdString();
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] { return kuv->standardError().contains(u"Member logout -> bob"_s); }, WAIT_MS));
    }

    SystemClock clock;
    LoopbackSniffer sniffer;
    TempCafe cafe{ADMIN_PASSWORD};
    CafeKey key = CafeKey::generate();
    QTemporaryDir home;
    std::unique_ptr<ProgramProcess> kuv;
    std::unique_ptr<ProgramProcess> station;
};

TEST_F(SniffedSecretsTest, NoSecretCrossesInClear)
{
    const QList<QByteArray> session = apiLogin();
    const QByteArray consoleToken = consoleLogin();
    memberVisit();
    const QByteArray wire = sniffer.captured();
    // The sniffer saw the traffic: the station's signed requests and the TLS records.
    ASSERT_TRUE(wire.contains("KUVSIG1 ")) << wire.size();
    ASSERT_TRUE(wire.contains("LOGINbob,COMPUTERIP127.0.0.7,PASSWORD"));
    const struct {
        const char *what;
        QByteArray secret;
    } secrets[] = {
        {"administrator's password", ADMIN_PASSWORD.toLatin1()},
        {"member's password", MEMBER_PASSWORD.toLatin1()},
        {"API session cookie", session.value(0)},
        {"CSRF token", session.value(1)},
        {"original console's session token", consoleToken},
    };
    for (const auto &s : secrets) {
        SCOPED_TRACE(s.what);
        ASSERT_GE(s.secret.size(), 8);
        EXPECT_FALSE(wire.contains(s.secret));
    }
}

} // namespace
