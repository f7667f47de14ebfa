#pragma once

#include <QtGlobal>

// The fixed ports of the café's programs. The environment variable KUV_PORT_OFFSET adds the
// same number to every port, so several servers and stations can run side by side on one
// machine (tests, demonstrations).
enum class PortId {
    Web,           // 5161 TCP: the server's web console
    ServerCommand, // 5162 UDP: the server's command socket; reply datagrams arrive here
    ClientCommand, // 5163 UDP: the station's command socket
    Request,       // 5164 TCP: the server's request listener
    File,          // 5165 TCP: the server's file listener
    Updater,       // 5167 UDP: the station updater
};

// The port without the offset.
quint16 basePort(PortId id);

// KUV_PORT_OFFSET as read now; 0 when it is unset, not a whole number, negative, or so
// large that a port would pass 65535.
int portOffset();

// The port to bind to or send to: basePort(id) + portOffset().
quint16 port(PortId id);
