#pragma once

#include "common/ports.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>

// A random offset that puts every port of the programs between 10000 and 32000: below the
// range the system hands out for outgoing connections and other tests' "any free port"
// listeners (PostgreSQL's, a browser's), so a port chosen here is never taken by one of those.
// Two tests beside each other pick the same offset only by a rare chance, and the callers
// check that the ports are free.
inline int candidatePortOffset()
{
    constexpr int LOWEST_PORT = 10000;
    constexpr int HIGHEST_PORT = 32000;
    const int lowest = LOWEST_PORT - int(basePort(PortId::Web));
    const int highest = HIGHEST_PORT - int(basePort(PortId::Updater));
    return lowest + int(QRandomGenerator::global()->bounded(highest - lowest + 1));
}

// Binds `socket` to a free UDP port on `address` that can stand for the server's command
// port, and sets KUV_PORT_OFFSET in this process (and so in the programs it starts) so that
// port(PortId::ServerCommand) names it. Tests then run beside each other without fixed ports.
// False when no such port was found.
inline bool bindAsServerCommandPort(QUdpSocket &socket, const QHostAddress &address)
{
    constexpr int ATTEMPTS = 50;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int offset = candidatePortOffset();
        if (socket.bind(address, quint16(basePort(PortId::ServerCommand) + offset))) {
            qputenv("KUV_PORT_OFFSET", QByteArray::number(offset));
            return true;
        }
    }
    return false;
}
