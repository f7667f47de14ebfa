#include "server/stations/stationglance.h"

#include "server/stations/stationoperations.h"
#include "server/stations/stationstatus.h"

namespace kuv {

StationGlance stationGlance(const PcRow &row)
{
    const QString status = row.status.trimmed();
    if (status == StationStatus::TIMES_UP)
        return StationGlance::TimesUp;
    if (!row.inUse())
        return StationGlance::Free;
    if (status == StationStatus::PAUSE)
        return StationGlance::Paused;
    // Open time and members' usages have no end to come near.
    const bool hasAnEnd = row.setMin < StationOperations::OPEN_TIME_MINUTES;
    return hasAnEnd && row.remain <= ENDING_SOON_MINUTES ? StationGlance::EndingSoon
                                                         : StationGlance::InUse;
}

} // namespace kuv
