#pragma once

#include "server/comms/ping.h"

#include <QString>

#include <optional>

namespace kuv {

struct ServerContext;

// The quick-access menu's "Ping" on one station (by its PC key): pings its IP (trimmed),
// writes STATUS "ALIVE" or "DEAD" and logs "Pinging computer -> " + PCNO + " ALIVE" (or
// " DEAD"). The tick is off meanwhile, so no tick writes the row between the echo and the
// status. Returns the status written; nothing when the station cannot be read or written.
std::optional<QString> PingStation(ServerContext &context, qint64 stationId,
                                   int timeoutMs = Ping::ECHO_TIMEOUT_MS);

} // namespace kuv
