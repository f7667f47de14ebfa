#include "server/stations/stationcorrection.h"

#include "common/rounding.h"
#include "server/stations/usagecommand.h"

namespace kuv {

namespace {

using Shows = StationStateReport::Shows;

bool counting(const PcRow &row)
{
    return row.inUse() && !row.paused();
}

// The usage's remaining minutes as the station counts them; nothing once none are left
// (the tick ends the usage and locks the station itself).
std::optional<qint64> remainingMinutes(const PcRow &row)
{
    const qint64 minutes = qint64(roundWhole(row.remain));
    if (minutes < 1)
        return std::nullopt;
    return minutes;
}

} // namespace

std::optional<Disagreement> stationDisagreement(const PcRow &row, Shows shows, PauseLocks pauseLocks)
{
    if (counting(row))
        return shows == Shows::Locked ? std::optional(Disagreement::LockedWhileInUse) : std::nullopt;
    if (shows != Shows::InUse)
        return std::nullopt;
    if (!row.inUse())
        return Disagreement::InUseWhileIdle;
    if (pauseLocks == PauseLocks::Yes)
        return Disagreement::InUseWhilePaused;
    return std::nullopt;
}

QString disagreementText(Disagreement disagreement)
{
    switch (disagreement) {
    case Disagreement::LockedWhileInUse:
        return QStringLiteral("shows locked while in use");
    case Disagreement::InUseWhileIdle:
        return QStringLiteral("shows in use while idle");
    case Disagreement::InUseWhilePaused:
        return QStringLiteral("shows in use while paused");
    }
    return QString();
}

std::optional<StationCorrection> stationCorrection(const PcRow &row,
                                                   const StationStateReport &report,
                                                   PauseLocks pauseLocks,
                                                   const QDateTime &receivedAt)
{
    if (report.starting && counting(row)) {
        const std::optional<qint64> minutes = remainingMinutes(row);
        if (!minutes)
            return std::nullopt;
        return StationCorrection{resumeCommand(row, *minutes), QStringLiteral("starts while in use")};
    }
    const std::optional<Disagreement> disagreement = stationDisagreement(row, report.shows, pauseLocks);
    if (!disagreement)
        return std::nullopt;
    if (*disagreement != Disagreement::LockedWhileInUse)
        return StationCorrection{lockCommand(),
                                 disagreementText(*disagreement)};
    // The member has left and the logout that ends the usage is on its way.
    if (report.logoutHeld)
        return std::nullopt;
    const std::optional<qint64> minutes = remainingMinutes(row);
    if (!minutes || row.start.secsTo(receivedAt) < FRESH_USAGE_SECONDS)
        return std::nullopt;
    return StationCorrection{usageCommand(row, *minutes, true), disagreementText(*disagreement)};
}

} // namespace kuv
