// One listener port for HTTPS and plain HTTP: a connection that opens with a TLS handshake
// is taken into TLS with the café's certificate, which a browser trusting the café's
// authority verifies; any other connection stays plain; a broken handshake ends only its
// own connection.

#include "server/comms/server/server.h"
#include "server/core/webcertificate.h"
#include "support/tlsclient.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER_IP(u"127.0.0.1"_s);
constexpr int WAIT_MS = 5000;

class TlsListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Result<WebCertificate> made =
            WebCertificate::make({u"kuv.lan"_s}, {SERVER_IP}, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        certificate.emplace(std::move(made).value());
        server.setTls(certificate->serverConfiguration());
        ASSERT_TRUE(server.StartServer(0, SERVER_IP.toString()));
        // Every request is answered with what it said and whether it came encrypted.
        connect();
    }

    void connect()
    {
        QObject::connect(&server, &Server::DataArrival, &server, [this](qint16 index, const QByteArray &data) {
            server.SendData(index, (server.isEncrypted(index) ? "tls:" : "plain:") + data);
        });
    }

    static QByteArray answerTo(QAbstractSocket &socket, const QByteArray &request)
    {
        socket.write(request);
        return readUntil(socket, WAIT_MS, [&request](const QByteArray &read) { return read.endsWith(request); });
    }

    Server server;
    std::optional<WebCertificate> certificate;
};

TEST_F(TlsListenerTest, HttpsAndPlainHttpShareThePort)
{
    QSslSocket browser;
    ASSERT_TRUE(connectTls(browser, SERVER_IP, server.ServerPort(), WAIT_MS));
    EXPECT_EQ(answerTo(browser, "GET / HTTP/1.1\r\n\r\n"), "tls:GET / HTTP/1.1\r\n\r\n");

    QTcpSocket plain;
    plain.connectToHost(SERVER_IP, quint16(server.ServerPort()));
    ASSERT_TRUE(plain.waitForConnected(WAIT_MS));
    EXPECT_EQ(answerTo(plain, "GET / HTTP/1.1\r\n\r\n"), "plain:GET / HTTP/1.1\r\n\r\n");
}

TEST_F(TlsListenerTest, ABrowserTrustingTheCafesAuthorityVerifiesTheServer)
{
    QSslSocket browser;
    ASSERT_TRUE(connectTls(browser, SERVER_IP, server.ServerPort(), WAIT_MS, certificate->authority()))
        << browser.errorString().toStdString();
    EXPECT_TRUE(browser.sslHandshakeErrors().isEmpty());
    EXPECT_EQ(browser.peerCertificate(), certificate->certificate());

    // Trusting another café's authority, the same browser refuses this server.
    Result<WebCertificate> other = WebCertificate::make({u"kuv.lan"_s}, {}, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(other.ok());
    QSslSocket stranger;
    EXPECT_FALSE(connectTls(stranger, SERVER_IP, server.ServerPort(), WAIT_MS, other->authority()));
}

TEST_F(TlsListenerTest, ABrokenHandshakeEndsOnlyItsOwnConnection)
{
    QTcpSocket broken;
    broken.connectToHost(SERVER_IP, quint16(server.ServerPort()));
    ASSERT_TRUE(broken.waitForConnected(WAIT_MS));
    QSignalSpy closed(&server, &Server::SocketClosed);
    broken.write(QByteArray(1, TLS_HANDSHAKE_RECORD) + QByteArray("\x03\x01\x00\x05hello", 9));
    EXPECT_TRUE(closed.wait(WAIT_MS));
    readUntil(broken, WAIT_MS, [](const QByteArray &) { return false; });
    EXPECT_EQ(broken.state(), QAbstractSocket::UnconnectedState);

    QSslSocket browser;
    ASSERT_TRUE(connectTls(browser, SERVER_IP, server.ServerPort(), WAIT_MS));
    EXPECT_EQ(answerTo(browser, "next"), "tls:next");
}

} // namespace
