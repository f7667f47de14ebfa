/*
 * Copies name and address out of the PC rows; a failed read gives nothing, while an empty table
 * gives an empty list.
 */
#include "server/comms/stationaddress.h"

#include "server/stations/pctable.h"

namespace kuv {

std::optional<QList<StationAddress>> readStationAddresses(const QSqlDatabase &cafe, QString *error)
{
    const Result<QList<PcRow>> rows = PcTable::readAll(cafe, PcOrder::ByKey);
    if (!succeeded(rows, error))
        return std::nullopt;
    QList<StationAddress> stations;
    stations.reserve(rows->size());
    for (const PcRow &row : *rows)
        stations.append({row.pcNo, row.ip});
    return stations;
}

} // namespace kuv
