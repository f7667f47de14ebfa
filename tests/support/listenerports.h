#pragma once

// Ports for tests of the request listener and of whole programs: an offset (KUV_PORT_OFFSET,
// set in this process and so in the programs it starts) under which the ports the test needs
// are free, so tests run beside each other without fixed ports.

#include "common/ports.h"
#include "support/portoffset.h"

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QUdpSocket>

// Listens on a free TCP port of `address` that can stand for the request listener's port
// and sets KUV_PORT_OFFSET so that port(PortId::Request) names it. False when none was found.
inline bool listenAsRequestPort(QTcpServer &server, const QHostAddress &address)
{
    constexpr int ATTEMPTS = 50;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int offset = candidatePortOffset();
        if (server.listen(address, quint16(basePort(PortId::Request) + offset))) {
            qputenv("KUV_PORT_OFFSET", QByteArray::number(offset));
            return true;
        }
    }
    return false;
}

// Whether every port of the programs is free under `offset`: the listeners' TCP ports and
// the server's command port on `server`, the station's command port on each of `stations`.
inline bool portsFreeAt(int offset, const QHostAddress &server, const QList<QHostAddress> &stations)
{
    const auto tcpFree = [&](PortId id) {
        QTcpServer probe;
        return probe.listen(server, quint16(basePort(id) + offset));
    };
    const auto udpFree = [&](const QHostAddress &address, PortId id) {
        QUdpSocket probe;
        return probe.bind(address, quint16(basePort(id) + offset));
    };
    if (!tcpFree(PortId::Request) || !tcpFree(PortId::File) || !tcpFree(PortId::Web)
        || !udpFree(server, PortId::ServerCommand))
        return false;
    for (const QHostAddress &station : stations) {
        if (!udpFree(station, PortId::ClientCommand))
            return false;
    }
    return true;
}

// Picks an offset under which the programs' ports are free and sets KUV_PORT_OFFSET to it.
inline bool chooseFreePortOffset(const QHostAddress &server, const QList<QHostAddress> &stations)
{
    constexpr int ATTEMPTS = 50;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int offset = candidatePortOffset();
        if (portsFreeAt(offset, server, stations)) {
            qputenv("KUV_PORT_OFFSET", QByteArray::number(offset));
            return true;
        }
    }
    return false;
}
