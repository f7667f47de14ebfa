#pragma once

// A test's TLS client of the web console: it trusts the certificate the server shows, as a
// browser that was told to trust the café's certificate does, or checks it against the
// one expected.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

// Connects `socket` to `server`:`port` and completes the TLS handshake; false when either
// fails within `waitMs`. With `expected` set, only a chain that certificate issued is taken.
// The wait runs the event loop, so a server in the test's own thread answers meanwhile.
inline bool connectTls(QSslSocket &socket, const QHostAddress &server, int port, int waitMs,
                       const QSslCertificate &expected = QSslCertificate())
{
    if (expected.isNull()) {
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else {
        auto configuration = socket.sslConfiguration();
        configuration.setCaCertificates({expected});
        socket.setSslConfiguration(configuration);
        // The café's certificate names the machine, not the test's loopback address.
        socket.setPeerVerifyName(expected.subjectAlternativeNames().value(QSsl::DnsEntry));
    }
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(server.toString(), quint16(port));
    loop.exec();
    return socket.isEncrypted();
}

// Reads what arrives on `socket` until `done` holds for it, the peer closes, or `waitMs`
// pass without data; runs the event loop meanwhile.
template <class Done>
QByteArray readUntil(QAbstractSocket &socket, int waitMs, Done done)
{
    QByteArray whole;
    while (!done(whole) && socket.state() == QAbstractSocket::ConnectedState) {
        QEventLoop loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        if (socket.bytesAvailable() == 0)
            loop.exec();
        if (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState)
            break;
        whole += socket.readAll();
    }
    return whole + socket.readAll();
}

// A socket for a connection to a server program's listener: TLS for the web listener.
inline std::unique_ptr<QTcpSocket> socketFor(bool tls)
{
    if (!tls)
        return std::make_unique<QTcpSocket>();
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    return socket;
}

// Begins the connection without waiting for it; what is written meanwhile goes out once
// the connection (and its TLS handshake) is made.
inline void beginConnection(QTcpSocket &socket, const QHostAddress &server, int port)
{
    if (auto *tls = qobject_cast<QSslSocket *>(&socket))
        tls->connectToHostEncrypted(server.toString(), quint16(port));
    else
        socket.connectToHost(server, quint16(port));
}
