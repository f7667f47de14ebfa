/*
 * Settles the hourly rate and schedule that one station's usage is charged by.
 */
#include "server/stations/stationrates.h"

namespace kuv {

StationRates ratesForStation(const PcRow &row, const ChargeTerms &terms)
{
    // A row rate of zero or less counts as none.
    const Money own = row.ratePerHour > Money() ? row.ratePerHour : terms.defaultRate;
    StationRates rates{own.roundedWhole(), terms.schedule};
    if (row.memberUsage())
        rates.schedule = RateSchedule();
    if (row.memberUsage() && terms.ticketsInUse.contains(row.member))
        rates.hourlyRate = Money();
    return rates;
}

} // namespace kuv
