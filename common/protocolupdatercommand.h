#pragma once

#include <QByteArray>
#include <optional>

#include "common/protocolfilerequest.h"

// A command datagram from the server to a station updater (UDP 5167); the whole datagram is
// the keyword.
class ProtocolUpdaterCommand
{
public:
    enum class Id {
        RestartClientProg,  // "RESTARTCLIENTPROG": end the station program and start it again
        StartClientProg,    // "STARTCLIENTPROG": start the station program
        UpdateClientProg,   // "UPDATECLIENTPROG": fetch client.exe
        UpdateClientScreen, // "UPDATECLIENTSCREEN": fetch bg.jpg
        UpdateClientAnima,  // "UPDATECLIENTANIMA": fetch flash.swf
    };

    Id id = Id::StartClientProg;

    // The file an update command makes the updater fetch; nothing for the other two.
    std::optional<ProtocolFileRequest> fileRequest() const;

    QByteArray build() const;
    static std::optional<ProtocolUpdaterCommand> parse(const QByteArray &datagram);

    bool operator==(const ProtocolUpdaterCommand &) const = default;
};
