#pragma once

#include "common/ports.h"

#include <QHostAddress>
#include <QUdpSocket>

// Binds `socket` to a free UDP port on `address` that can stand for the server's command
// port, and sets KUV_PORT_OFFSET in this process (and so in the programs it starts) so that
// port(PortId::ServerCommand) names it. Tests then run beside each other without fixed ports.
// False when no such port was found.
inline bool bindAsServerCommandPort(QUdpSocket &socket, const QHostAddress &address)
{
    constexpr int ATTEMPTS = 20;
    const int base = basePort(PortId::ServerCommand);
    const int highestOffset = 65535 - basePort(PortId::Updater);
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (!socket.bind(address, 0))
            return false;
        const int offset = socket.localPort() - base;
        if (offset >= 0 && offset <= highestOffset) {
            qputenv("KUV_PORT_OFFSET", QByteArray::number(offset));
            return true;
        }
        socket.close();
    }
    return false;
}
