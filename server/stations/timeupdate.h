#pragma once

#include "server/stations/pcrow.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// What one tick brings up to date in one station in use. USED counts wall-clock minutes
// since START, pauses included; REMAIN is what is left of SETMIN + FREEMIN; a paused usage
// also counts the minutes since PAUSEDT into PAUSEMIN and moves PAUSEDT on.
struct TimeUpdate {
    qint64 id = 0;
    QDateTime start;        // the usage the update belongs to
    double usedMinutes = 0; // USED; REMAIN is SETMIN + FREEMIN less this
    QDateTime pausedSince;  // the PAUSEDT read; invalid when not paused
    double pauseMinutes = 0; // added to PAUSEMIN
    QDateTime now;          // the new PAUSEDT
};

// The stored REMAIN has reached 0: the usage ends on this tick.
inline bool timeIsUp(const PcRow &row)
{
    return row.remain <= 0;
}

// Minutes from seconds, two decimals, halves to even: 125 s gives 2.08.
double minutesFromSeconds(qint64 seconds);

// The update of a row in use at `now` (whole seconds). A clock that is behind START counts
// no minutes and leaves the pause alone.
TimeUpdate timeUpdate(const PcRow &row, const QDateTime &now);

// Writes the updates in one transaction. Each applies only to the usage it was worked out
// for: a row stopped, restarted or continued in the meantime keeps what that operation
// wrote, and REMAIN is taken from the row's SETMIN and FREEMIN as they are when written.
bool writeTimeUpdates(const QSqlDatabase &cafe, const QList<TimeUpdate> &updates,
                      QString *error = nullptr);
