#include "server/comms/pingstation.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"

std::optional<QString> PingStation(ServerContext &context, qint64 stationId, int timeoutMs)
{
    TickPause pause(*context.tick);
    QString error;
    const std::optional<PcRow> station = PcTable::read(context.cafe, stationId, &error);
    if (!station) {
        qCWarning(lcStations) << "ping: station not read:" << error;
        return std::nullopt;
    }
    const QString status = Ping::PingHost(station->ip.trimmed(), timeoutMs) ? StationStatus::ALIVE
                                                                             : StationStatus::DEAD;
    context.log->LogWindow(QStringLiteral("Pinging computer -> ") + station->pcNo
                           + QLatin1Char(' ') + status);
    if (!PcTable::update(context.cafe, stationId, {{PcColumn::STATUS, status}}, &error)) {
        qCWarning(lcStations) << "ping: status not written:" << error;
        return std::nullopt;
    }
    return status;
}
