#pragma once

#include <QTcpServer>

namespace kuv {

// A listening socket whose connections can be taken into TLS once their first bytes show a
// handshake: while `offersTls` each accepted connection is a QSslSocket, still unencrypted,
// so one port serves a browser's HTTPS and an old browser's (or a mistyped) plain HTTP.
class TlsReadyListener : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    void setOffersTls(bool offers) { m_offersTls = offers; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_offersTls = false;
};

// The first byte of a TLS record that opens a handshake (a ClientHello); plain HTTP begins
// with a letter of its method.
inline constexpr char TLS_HANDSHAKE_RECORD = 0x16;

} // namespace kuv
