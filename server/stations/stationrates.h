#pragma once

#include "common/money.h"
#include "server/stations/chargeterms.h"
#include "server/stations/pcrow.h"
#include "server/stations/rateschedule.h"

namespace kuv {

// The rates that charge one station's usage.
struct StationRates {
    Money hourlyRate;      // whole: the station's own rate, else the default rate
    RateSchedule schedule; // the lines that change the rate by time of day
};

// Which rate per hour and which schedule lines apply to this station's usage. A member's or
// a ticket's time is paid in minutes beforehand, so the schedule never prices it; a ticket's
// was paid in money when it was sold, so its usage costs nothing more.
StationRates ratesForStation(const PcRow &row, const ChargeTerms &terms);

} // namespace kuv
