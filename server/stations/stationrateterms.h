#pragma once

#include "common/result.h"
#include "server/stations/rateschedule.h"
#include "server/stations/zones.h"

#include <QSqlDatabase>

#include <optional>

namespace kuv {

// What a station's usage is priced by, beside the station's own rate (PC.RATEPERHOUR): the
// rate that stands in when the station has none, and the rate schedule of its minutes.
struct StationRateTerms {
    // The zone's rate, or the café's default where the station has no zone or the zone no rate.
    double fallbackRate = 0;
    // The zone's own schedule lines when it has any, the café's otherwise.
    RateSchedule schedule;
    std::optional<Zone> zone;
};

// The one place a station's rate is resolved: its own rate, else its zone's, else the café's
// default `cafeDefaultRate`; the schedule of its zone, else the café's. A café without zones
// gets the default and the café's schedule, as before zones.
Result<StationRateTerms> stationRateTerms(const QSqlDatabase &cafe, qint64 stationId, double cafeDefaultRate);

} // namespace kuv
