#pragma once

#include "server/stations/consoleinputs.h"

#include <QSqlDatabase>

#include <optional>

namespace kuv {

class StationOperations;

// How long "&Quick Start" waits for each station's answer to its ping.
inline constexpr int QUICK_START_PING_MS = 500;

// "&Quick Start": walks the stations by station number, pinging each one's IP (also those in
// use), and starts the first that answers and is idle, as the menu's Start would with the
// console's `inputs` and no rate asked for. Returns the key of the station started; nothing
// when none answered idle (or the table cannot be read), and then nothing changed.
std::optional<qint64> QuickStart(StationOperations &operations, const QSqlDatabase &cafe,
                                 const ConsoleInputs &inputs);

} // namespace kuv
