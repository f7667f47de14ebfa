#include "server/comms/pingstation.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"

namespace kuv {

std::optional<QString> PingStation(ServerContext &context, qint64 stationId, int timeoutMs)
{
    TickPause pause(*context.tick);
    const Result<PcRow> station = PcTable::read(context.cafe, stationId);
    if (!station) {
        qCWarning(lcStations) << "ping: station not read:" << station.error();
        return std::nullopt;
    }
    const QString status = Ping::PingHost(station->ip.trimmed(), timeoutMs) ? StationStatus::ALIVE
                                                                             : StationStatus::DEAD;
    context.log->LogWindow(QStringLiteral("Pinging computer -> ") + station->pcNo
                           + QLatin1Char(' ') + status);
    if (const Result<void> written = PcTable::update(context.cafe, stationId, {{PcColumn::STATUS, status}});
        !written) {
        qCWarning(lcStations) << "ping: status not written:" << written.error();
        return std::nullopt;
    }
    return status;
}

} // namespace kuv
