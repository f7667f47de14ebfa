#include "server/stations/removestation.h"

#include "server/core/activitylog.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/core/consolerights.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"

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
    TickPause pause(*context.tick);
    QString error;
    const std::optional<PcRow> station = PcTable::read(context.cafe, stationId, &error);
    if (!station) {
        qCWarning(lcStations) << "remove station: not read:" << error;
        return RemoveStationOutcome::Failed;
    }
    if (station->inUse())
        return RemoveStationOutcome::InUse;
    if (!runStatement(context.cafe, QStringLiteral("DELETE FROM PC WHERE PCID = ?"), {stationId},
                      &error)) {
        qCWarning(lcStations) << "remove station: not deleted:" << error;
        return RemoveStationOutcome::Failed;
    }
    if (context.log)
        context.log->LogWindow(QStringLiteral("Remove station -> ") + station->pcNo);
    return RemoveStationOutcome::Removed;
}
