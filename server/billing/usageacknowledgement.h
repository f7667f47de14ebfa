#pragma once

#include <QString>

namespace kuv {

struct ServerContext;

// Acknowledging a finished usage: once the operator works in the bill's usage grid, a
// station whose last event was "TIME'S UP" or "STOP" becomes "OPEN". Any other status stays.
// Returns whether the station's row was changed; *error is set when it could not be read or
// written.
bool acknowledgeFinishedUsage(ServerContext &context, qint64 stationId, QString *error = nullptr);

} // namespace kuv
