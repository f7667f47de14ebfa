#pragma once

#include <QString>

namespace kuv {

class StatusText;

// Waits that keep the server working: pending events (the tick, station requests, web
// requests) run while the caller waits.
void WaitSeconds(double seconds);

// Shows `message` in the status bar while waiting, then clears it.
void Delay(StatusText &status, double seconds, const QString &message);

} // namespace kuv
