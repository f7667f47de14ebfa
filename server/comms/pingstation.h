#pragma once

#include "server/comms/ping.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kuv {

struct ServerContext;

// The quick-access menu's "Ping" on one station (by its PC key): pings its IP (trimmed),
// writes STATUS "ALIVE" or "DEAD" and logs "Pinging computer -> " + PCNO + " ALIVE" (or
// " DEAD"). It returns at once; `done` gets the status written, or nothing when the station
// cannot be read or written, in a later turn of the event loop. The echo lives under
// `owner`, and nothing is written once `owner` is gone. Only STATUS is written, in one step
// at the end, so a tick meanwhile loses nothing.
void PingStation(ServerContext &context, qint64 stationId, QObject *owner,
                 std::function<void(const std::optional<QString> &status)> done,
                 int timeoutMs = Ping::ECHO_TIMEOUT_MS);

} // namespace kuv
