#include "server/comms/quickstart.h"

#include "server/comms/ping.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "server/stations/stationslog.h"

namespace kuv {

std::optional<qint64> QuickStart(StationOperations &operations, const QSqlDatabase &cafe,
                                 const ConsoleInputs &inputs)
{
    const Result<QList<PcRow>> stations = PcTable::readAll(cafe, PcOrder::ByPcNo);
    if (!stations) {
        qCWarning(lcStations) << "quick start: stations not read:" << stations.error();
        return std::nullopt;
    }
    // The pings block without handling events, so the rows read stay as they are.
    for (const PcRow &station : *stations) {
        if (Ping::PingHost(station.ip.trimmed(), QUICK_START_PING_MS) && !station.inUse()) {
            operations.StartStation(station.id, 0, inputs);
            // Returning here ends the walk after one start; later stations are not pinged.
            return station.id;
        }
    }
    return std::nullopt;
}

} // namespace kuv
