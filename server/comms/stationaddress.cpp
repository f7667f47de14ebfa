#include "server/comms/stationaddress.h"

#include "server/core/db/sqlrunner.h"
#include "server/core/db/cafeschema.h"

std::optional<QList<StationAddress>> readStationAddresses(const QSqlDatabase &cafe, QString *error)
{
    const QString sql = QStringLiteral("SELECT PCNO, IP FROM PC ORDER BY %1")
                            .arg(QLatin1String(PC_KEY_COLUMN));
    auto query = runQuery(cafe, sql, {}, error);
    if (!query)
        return std::nullopt;
    QList<StationAddress> stations;
    while (query->next())
        stations.append({query->value(0).toString(), query->value(1).toString()});
    return stations;
}
