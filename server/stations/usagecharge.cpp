#include "server/stations/usagecharge.h"

#include "common/rounding.h"

namespace {

constexpr double MINUTES_PER_HOUR = 60;
constexpr double PERCENT = 100;

double chargedMinutesBeforePause(const PcRow &row)
{
    const bool beyondPaidMinutes = row.remain - row.freeMin < 0;
    return roundWhole(beyondPaidMinutes ? row.setMin : row.used);
}

} // namespace

std::optional<UsageCharge> chargeUsage(const PcRow &row, double minimumPercent, double defaultRate)
{
    double minutes = chargedMinutesBeforePause(row);
    const bool usedFreeMinutes = row.used > 0 && row.freeMin > 0;
    if (minutes <= 0 && !usedFreeMinutes)
        return std::nullopt;

    minutes = qMax(0.0, roundWhole(minutes - row.pauseMin));
    const double percent = roundWhole(minimumPercent);
    const double rate = roundWhole(row.ratePerHour <= 0 ? defaultRate : row.ratePerHour);

    UsageCharge charge;
    charge.usedMinutes = minutes;
    charge.hourlyRate = rate;
    charge.ratePerMinute = rate / MINUTES_PER_HOUR;
    if (minutes / MINUTES_PER_HOUR * PERCENT > percent)
        charge.amount = rate / MINUTES_PER_HOUR * minutes;
    else
        charge.amount = percent / PERCENT * rate;
    return charge;
}
