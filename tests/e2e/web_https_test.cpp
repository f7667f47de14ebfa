// A new café's web console over HTTPS, as programs: `kuvupgrade --create` makes the café's
// certificate and prints its fingerprints; `kuv --headless` answers browsers with it, serves
// the authority a phone installs, sends plain HTTP to HTTPS, and refuses a page that reaches
// it under another site's name (DNS rebinding).

#include "common/ports.h"
#include "server/core/webcertificate.h"
#include "support/httpexchange.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int WAIT_MS = 20000;

QString printed(const QString &output, const QString &label)
{
    const QRegularExpression line(QRegularExpression::escape(label) + u": ([0-9A-F:]{95})"_s);
    return line.match(output).captured(1);
}

class WebHttpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment env;
        env.insert(u"KUV_ADMIN_PASSWORD"_s, u"admin pw"_s);
        ProgramProcess create(u"upgrade/kuvupgrade"_s, {u"--create"_s, u"--home"_s, folder.path()}, env);
        ASSERT_EQ(create.waitForExit(WAIT_MS), 0) << create.standardError().toStdString();
        created = create.standardOutput();
        QFile ini(QDir(folder.path()).filePath(u"var.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("ALLOWEDHOSTS=127.0.0.1\n");
        ini.close();
        keepServerOnLoopback(folder.path());
        kuv = std::make_unique<ProgramProcess>(u"server/kuv"_s, QStringList{u"--home"_s, folder.path(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
    }

    HttpAnswer ask(bool tls, const QByteArray &host, const QByteArray &path = "/")
    {
        const HttpExchange web{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS, tls};
        return web.sendRaw("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }

    QTemporaryDir folder;
    QString created;
    std::unique_ptr<ProgramProcess> kuv;
};

TEST_F(WebHttpsTest, BrowsersGetTheCertificateKuvupgradeMadeAndPrinted)
{
    const QString certificate = printed(created, u"web certificate SHA-256"_s);
    const QString authority = printed(created, u"web authority SHA-256"_s);
    ASSERT_FALSE(certificate.isEmpty()) << created.toStdString();
    ASSERT_FALSE(authority.isEmpty()) << created.toStdString();
    ASSERT_TRUE(kuv->waitForStderr(u"certificate SHA-256 "_s + certificate, WAIT_MS))
        << kuv->standardError().toStdString();

    // A phone fetches the authority (plain HTTP is all it can reach before it trusts the café),
    // checks the fingerprint the console shows, and from then on verifies the server.
    const HttpAnswer served = ask(false, "127.0.0.1", "/kuv-authority.crt");
    const QList<QSslCertificate> fetched = QSslCertificate::fromData(served.body, QSsl::Pem);
    ASSERT_EQ(fetched.size(), 1) << served.body.toStdString();
    EXPECT_EQ(WebCertificate::fingerprintOf(fetched.first()), authority);
    QSslSocket phone;
    ASSERT_TRUE(connectTls(phone, SERVER, port(PortId::Web), WAIT_MS, fetched.first()))
        << phone.errorString().toStdString();
    EXPECT_EQ(WebCertificate::fingerprintOf(phone.peerCertificate()), certificate);
}

TEST_F(WebHttpsTest, PlainHttpIsSentToHttpsAndOtherNamesAreRefused)
{
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port(PortId::Web));
    const HttpAnswer plain = ask(false, host);
    EXPECT_EQ(plain.status, 308);
    EXPECT_EQ(plain.headers.value("location"), "https://" + host + "/");

    const HttpAnswer page = ask(true, host);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("KUV WEB INTERFACE"));
    EXPECT_EQ(page.headers.value("strict-transport-security"), "max-age=31536000");

    for (const QByteArray &other : {QByteArray("rebind.example"), QByteArray("rebind.example:") + QByteArray::number(port(PortId::Web))}) {
        SCOPED_TRACE(other.toStdString());
        const HttpAnswer refused = ask(true, other);
        EXPECT_EQ(refused.status, 421);
        EXPECT_FALSE(refused.body.contains("KUV WEB INTERFACE"));
        EXPECT_EQ(ask(true, other, "/api/v1/session").status, 421);
    }
}

} // namespace
