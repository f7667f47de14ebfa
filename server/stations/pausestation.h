#pragma once

#include <QtGlobal>

namespace kuv {

struct ServerContext;

// How a pause request ended.
enum class PauseOutcome {
    Paused,        // PAUSEDT is now and STATUS "PAUSE": the tick counts the break in PAUSEMIN
    AlreadyPaused, // nothing changed: PAUSEDT keeps the moment counted up to
    NotInUse,      // an idle station has no usage to pause: nothing changed
    Failed,        // the station could not be read or written: nothing changed
    Queued,        // the station is busy in a transfer: the pause follows it
};

// Pauses the usage of the station with PC key `stationId`: a break that is not charged. No
// command goes to the station and its USED and REMAIN keep counting; a start of the station
// (the restart) continues the usage. The tick is off while the row is written.
PauseOutcome PauseStation(ServerContext &context, qint64 stationId);

} // namespace kuv
