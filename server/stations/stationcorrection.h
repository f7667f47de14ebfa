#pragma once

#include "common/protocolstatereport.h"
#include "server/stations/pauselocks.h"
#include "server/stations/pcrow.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// A command that brings a station back to what its PC row says, and why it was needed.
struct StationCorrection {
    QByteArray command;
    // What the station showed against the row: "shows locked while in use".
    QString disagreement;

    bool operator==(const StationCorrection &) const = default;
};

// How a station can disagree with its PC row.
enum class Disagreement {
    LockedWhileInUse, // the usage counts, the station shows its lock screen
    InUseWhileIdle,   // no usage, the station is open
    InUseWhilePaused, // the pause locks the station, which is open
};

// How a station that shows `shows` disagrees with `row`; nothing when they agree (a paused
// usage that does not lock its station agrees with anything).
std::optional<Disagreement> stationDisagreement(const PcRow &row, StationStateReport::Shows shows,
                                                PauseLocks pauseLocks);
// "shows locked while in use", "shows in use while idle", "shows in use while paused".
QString disagreementText(Disagreement disagreement);

// A usage that began this recently may be newer than a report that shows it locked: the
// report was on its way while the station was being started (a member's login is answered
// over the request's connection, with no command to wait for).
inline constexpr qint64 FRESH_USAGE_SECONDS = 3;

// What a station that reported `report` at `receivedAt` is to be sent so that it shows what
// `row` (read fresh) records; nothing when the two agree. The row is the truth: a usage that
// counts gets its remaining minutes back (a member's or ticket's with its name, so the
// station shows the logout), an idle station shown in use is locked. A station that has
// just started (STARTING) takes up a running usage whatever it shows. A station locked while
// its member's logout waits for the server (LOGOUT1) is left locked: the logout ends the usage.
std::optional<StationCorrection> stationCorrection(const PcRow &row,
                                                   const StationStateReport &report,
                                                   PauseLocks pauseLocks,
                                                   const QDateTime &receivedAt);

} // namespace kuv
