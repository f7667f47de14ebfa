#pragma once

#include "server/stations/pcrow.h"
#include "server/stations/storedmoment.h"

#include <QList>
#include <QString>

#include <optional>

namespace kuv {

// A station in use as the tick sees it.
struct RunningUsage {
    qint64 id = 0;
    StoredMoment start;
    std::optional<StoredMoment> pausedSince; // PAUSEDT, while paused
    double remain = 0;                       // REMAIN as the previous tick left it
    double used = 0;                         // USED as the previous tick left it
    std::optional<qint64> startInstant;      // from PAUSES: which instant START names
    double setMin = 0;
    double freeMin = 0;
    double pauseMin = 0; // PAUSEMIN as the previous tick left it
};

// The usage of one row already read; nothing for an idle row or a START that is not a
// moment. PcTable::readRunningUsages reads them all.
std::optional<RunningUsage> runningUsage(const PcRow &row);

// The stored REMAIN has reached 0: the usage ends on this tick.
inline bool timeIsUp(double remain)
{
    return remain <= 0;
}

// What one tick brings up to date in one station in use. USED counts the minutes that have
// passed since START, pauses included; REMAIN is what is left of SETMIN + FREEMIN; a paused usage
// also counts the minutes since PAUSEDT into PAUSEMIN and moves PAUSEDT on.
struct TimeUpdate {
    qint64 id = 0;
    QString start;          // the usage the update belongs to
    double usedMinutes = 0; // USED; REMAIN is SETMIN + FREEMIN less this
    QString pausedSince;    // the PAUSEDT read; empty when not paused
    double pauseMinutes = 0; // added to PAUSEMIN
    double remain = 0;       // the new REMAIN, to the hundredth
    double pauseTotal = 0;   // the new PAUSEMIN, to the hundredth
    QString now;            // the new PAUSEDT
};

// Minutes to the hundredth they are kept in, without the binary rest of a sum: 20.4 + 0.2
// is 20.6, not 20.599999999999998.
double inHundredths(double minutes);

// Minutes from seconds, two decimals, halves to even: 125 s gives 2.08.
double minutesFromSeconds(qint64 seconds);

// The update of a usage at `now`. A clock that is behind START counts no minutes and
// leaves the pause alone. Minutes are counted between instants, so a daylight-saving change
// during the usage neither adds nor takes away an hour; the start's own instant, where the
// usage keeps it, counts across a change however long nobody counted.
TimeUpdate timeUpdate(const RunningUsage &usage, const StoredMoment &now);

} // namespace kuv
