/*
 * Finds the station's zone, then takes rate and schedule from it, each falling back to the café's
 * separately; a failed read returns a Failure.
 */
#include "server/stations/stationrateterms.h"

namespace kuv {

Result<StationRateTerms> stationRateTerms(const QSqlDatabase &cafe, qint64 stationId, double cafeDefaultRate)
{
    const Result<std::optional<Zone>> zone = Zones::ofStation(cafe, stationId);
    if (!zone)
        return Failure{zone.error()};
    StationRateTerms terms;
    terms.zone = *zone;
    terms.fallbackRate = *zone && (*zone)->ratePerHour > 0 ? (*zone)->ratePerHour : cafeDefaultRate;
    QString error;
    std::optional<RateSchedule> schedule;
    if (*zone) {
        schedule = RateSchedule::readZone(cafe, (*zone)->id, &error);
        if (!schedule)
            return Failure{error};
    }
    // Both a station without a zone and a zone without lines of its own end up here.
    if (!schedule || schedule->isEmpty())
        schedule = RateSchedule::read(cafe, &error);
    if (!schedule)
        return Failure{error};
    terms.schedule = *schedule;
    return terms;
}

} // namespace kuv
