#include "server/stations/removestation.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/core/consolerights.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"

namespace kuv {

QString removeStationQuestion(const QString &pcNo)
{
    return QStringLiteral("Remove station %1? Its usage records stay.").arg(pcNo);
}

QString removeStationInUseText(const QString &pcNo)
{
    return QStringLiteral("%1 is in use: stop it before removing it.").arg(pcNo);
}

RemoveStationOutcome RemoveStation(ServerContext &context, qint64 stationId, const QString &userName)
{
    if (!ConsoleRights::isChiefAdministrator(userName))
        return RemoveStationOutcome::NotAllowed;
    // The pause covers both the in-use check and the delete, so no tick changes the row between
    // them.
    TickPause pause(*context.tick);
    const Result<PcRow> station = PcTable::read(context.cafe, stationId);
    if (!station) {
        qCWarning(lcStations) << "remove station: not read:" << station.error();
        return RemoveStationOutcome::Failed;
    }
    if (station->inUse())
        return RemoveStationOutcome::InUse;
    if (const Result<void> removed = PcTable::remove(context.cafe, stationId); !removed) {
        qCWarning(lcStations) << "remove station: not deleted:" << removed.error();
        return RemoveStationOutcome::Failed;
    }
    // The name comes from the copy read before the delete, as the row itself no longer exists.
    if (context.log)
        context.log->LogWindow(QStringLiteral("Remove station -> ") + station->pcNo);
    return RemoveStationOutcome::Removed;
}

} // namespace kuv
