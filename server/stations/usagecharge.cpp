#include "server/stations/usagecharge.h"

#include "common/rounding.h"
#include "server/stations/pausespans.h"

#include <algorithm>

namespace kuv {

namespace {

constexpr double MINUTES_PER_HOUR = 60;
constexpr double PERCENT = 100;
constexpr qint64 SECONDS_PER_MINUTE = 60;

double chargedMinutesBeforePause(const PcRow &row)
{
    const bool beyondPaidMinutes = row.remain - row.freeMin < 0;
    return roundWhole(beyondPaidMinutes ? row.setMin : row.used);
}

// How many of the charged minutes fall to each rate, in the order the rates first apply.
QList<std::pair<double, double>> minutesPerRate(const PcRow &row, double minutes, double stationRate,
                                                const RateSchedule &schedule)
{
    const QList<PauseSpan> pauses = PauseSpans::read(row.pauses);
    const auto paused = [&](const QDateTime &moment) {
        return std::any_of(pauses.cbegin(), pauses.cend(),
                           [&](const PauseSpan &span) { return span.covers(moment); });
    };
    // The pauses hold PAUSEMIN minutes in all; a walk that has passed that many paused
    // minutes (a pause going on, rounding) skips no more, so it always ends.
    const double mostPausedSteps = roundWhole(row.pauseMin) + 1;
    double pausedSteps = 0;
    QList<std::pair<double, double>> perRate;
    QDateTime moment = row.start;
    for (double charged = 0; charged < minutes; moment = moment.addSecs(SECONDS_PER_MINUTE)) {
        if (pausedSteps < mostPausedSteps && paused(moment)) {
            ++pausedSteps;
            continue;
        }
        const double rate = roundWhole(schedule.rateAt(moment).value_or(stationRate));
        auto it = std::find_if(perRate.begin(), perRate.end(),
                               [rate](const auto &entry) { return entry.first == rate; });
        if (it == perRate.end())
            perRate.append({rate, 1});
        else
            ++it->second;
        ++charged;
    }
    return perRate;
}

double minutesAmount(double rate, double minutes, double percent)
{
    if (minutes / MINUTES_PER_HOUR * PERCENT > percent)
        return rate / MINUTES_PER_HOUR * minutes;
    return percent / PERCENT * rate;
}

} // namespace

std::optional<UsageCharge> chargeUsage(const PcRow &row, double minimumPercent, double defaultRate,
                                       const RateSchedule &schedule)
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
    if (schedule.isEmpty() || !row.start.isValid() || minutes < 1) {
        charge.amount = minutesAmount(rate, minutes, percent);
        return charge;
    }
    const QList<std::pair<double, double>> perRate = minutesPerRate(row, minutes, rate, schedule);
    if (perRate.size() == 1) {
        charge.hourlyRate = perRate.first().first;
        charge.ratePerMinute = charge.hourlyRate / MINUTES_PER_HOUR;
        charge.amount = minutesAmount(charge.hourlyRate, minutes, percent);
        return charge;
    }
    // The minimum charge covers the whole usage, so it is the usage's, not a rate's.
    if (minutes / MINUTES_PER_HOUR * PERCENT <= percent) {
        charge.amount = percent / PERCENT * perRate.first().first;
    } else {
        charge.amount = 0;
        for (const auto &[minuteRate, count] : perRate)
            charge.amount += minuteRate / MINUTES_PER_HOUR * count;
    }
    charge.mixedRate = true;
    charge.ratePerMinute = charge.amount / minutes;
    return charge;
}

} // namespace kuv
