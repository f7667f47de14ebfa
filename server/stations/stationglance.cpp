#include "server/stations/stationglance.h"

#include "server/core/globalvariables.h"
#include "server/stations/stationoperations.h"
#include "server/stations/stationstatus.h"

namespace kuv {

double endingSoonMinutesOf(const QSqlDatabase &cafe)
{
    const std::optional<QString> text = GlobalVariables::read(cafe, ENDING_SOON_VARIABLE);
    bool ok = false;
    const double minutes = text ? text->trimmed().toDouble(&ok) : 0;
    return ok && minutes >= 0 ? minutes : DEFAULT_ENDING_SOON_MINUTES;
}

bool endingSoon(const PcRow &row, double endingSoonMinutes)
{
    // Open time and members' usages have no end to come near.
    const bool hasAnEnd = row.setMin < StationOperations::OPEN_TIME_MINUTES;
    return row.inUse() && hasAnEnd && endingSoonMinutes > 0 && row.remain <= endingSoonMinutes;
}

StationGlance stationGlance(const PcRow &row, double endingSoonMinutes)
{
    const QString status = row.status.trimmed();
    if (status == StationStatus::TIMES_UP)
        return StationGlance::TimesUp;
    if (!row.inUse())
        return StationGlance::Free;
    if (status == StationStatus::PAUSE)
        return StationGlance::Paused;
    return endingSoon(row, endingSoonMinutes) ? StationGlance::EndingSoon : StationGlance::InUse;
}

} // namespace kuv
