/*
 * Reads the setting from the database at each call; a read that yields no value counts as No.
 */
#include "server/stations/pauselocks.h"

#include "server/core/globalvariables.h"
#include "server/stations/stationoperations.h"

namespace kuv {

PauseLocks pauseLocksOf(const QSqlDatabase &cafe)
{
    const QString value =
        GlobalVariables::read(cafe, StationOperations::PAUSE_LOCKS_VARIABLE).value_or(QString());
    return value.trimmed() == QLatin1String("1") ? PauseLocks::Yes : PauseLocks::No;
}

} // namespace kuv
