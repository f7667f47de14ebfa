/*
 * Accepts each connection as a plain Qt socket or as a still unencrypted QSslSocket, depending on
 * the flag at that moment.
 */
#include "server/comms/server/tlsreadylistener.h"

#include <QSslSocket>

namespace kuv {

void TlsReadyListener::incomingConnection(qintptr descriptor)
{
    if (!m_offersTls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    addPendingConnection(socket);
}

} // namespace kuv
