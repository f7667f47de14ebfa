#include "server/stations/usagecharge.h"

#include "common/rounding.h"
#include "server/stations/pausespans.h"
#include "server/stations/stationrates.h"

#include <QTimeZone>

#include <algorithm>

namespace kuv {

namespace {

constexpr qint64 MINUTES_PER_HOUR = 60;
constexpr qint64 PERCENT = 100;
constexpr qint64 SECONDS_PER_MINUTE = 60;

double chargedMinutesBeforePause(const PcRow &row)
{
    // With remain 10 and freeMin 15 the difference is -5, so setMin is charged; with remain 20 it
    // is 5 and used is charged.
    const bool beyondPaidMinutes = row.remain - row.freeMin < 0;
    return roundWhole(beyondPaidMinutes ? row.setMin : row.used);
}

// One rate and the number of charged minutes at it.
struct RateMinutes {
    Money rate;
    qint64 minutes = 0;
};

// How many of the charged minutes fall to each rate, in the order the rates first apply.
QList<RateMinutes> minutesPerRate(const PcRow &row, qint64 minutes, const StationRates &rates)
{
    const QList<PauseSpan> pauses = PauseSpans::read(row.pauses);
    const auto paused = [&](const QDateTime &moment) {
        return std::any_of(pauses.cbegin(), pauses.cend(),
                           [&](const PauseSpan &span) { return span.covers(moment); });
    };
    // The pauses hold PAUSEMIN minutes in all; a walk that has passed that many paused
    // minutes (a pause going on, rounding) skips no more, so it always ends.
    const qint64 mostPausedSteps = qint64(roundWhole(row.pauseMin)) + 1;
    qint64 pausedSteps = 0;
    QList<RateMinutes> perRate;
    // addSecs steps over instants: a minute across a clock change is a real minute.
    QDateTime moment = usageBegan(row);
    for (qint64 charged = 0; charged < minutes; moment = moment.addSecs(SECONDS_PER_MINUTE)) {
        if (pausedSteps < mostPausedSteps && paused(moment)) {
            ++pausedSteps;
            continue;
        }
        const Money rate = rates.schedule.rateAt(moment).value_or(rates.hourlyRate).roundedWhole();
        auto it = std::find_if(perRate.begin(), perRate.end(),
                               [rate](const RateMinutes &entry) { return entry.rate == rate; });
        if (it == perRate.end())
            perRate.append({rate, 1});
        else
            ++it->minutes;
        ++charged;
    }
    return perRate;
}

bool withinMinimum(qint64 minutes, qint64 percent)
{
    // minutes / 60 × 100 ≤ percent, in whole numbers
    return minutes * PERCENT <= percent * MINUTES_PER_HOUR;
}

Money minimumCharge(Money rate, qint64 percent)
{
    return rate.scaled(percent, PERCENT).value_or(Money());
}

Money minutesAmount(Money rate, qint64 minutes, qint64 percent)
{
    if (withinMinimum(minutes, percent))
        return minimumCharge(rate, percent);
    return rate.scaled(minutes, MINUTES_PER_HOUR).value_or(Money());
}

// The minutes of each rate added up in rate-minutes first, then divided once, so the amount
// is rounded once.
Money mixedAmount(const QList<RateMinutes> &perRate)
{
    qint64 rateMinuteUnits = 0;
    for (const RateMinutes &entry : perRate)
        rateMinuteUnits += entry.rate.units() * entry.minutes;
    const std::optional<Money> sum = Money::fromUnits(rateMinuteUnits);
    return sum ? sum->scaled(1, MINUTES_PER_HOUR).value_or(Money()) : Money();
}

void chargeAtOneRate(UsageCharge &charge, Money rate, qint64 minutes, qint64 percent)
{
    charge.hourlyRate = rate;
    charge.ratePerMinute = rate.scaled(1, MINUTES_PER_HOUR).value_or(Money());
    charge.amount = minutesAmount(rate, minutes, percent);
}

} // namespace

QDateTime usageBegan(const PcRow &row)
{
    const std::optional<qint64> instant = PauseSpans::startOf(row.pauses);
    if (!instant || !row.start.isValid())
        return row.start;
    QDateTime began = QDateTime::fromSecsSinceEpoch(*instant, QTimeZone::utc());
    began = row.start.timeSpec() == Qt::TimeZone ? began.toTimeZone(row.start.timeZone())
                                                 : began.toLocalTime();
    // A START written since the usage began (a correction) is taken as written.
    if (began.date() != row.start.date() || began.time() != row.start.time())
        return row.start;
    return began;
}

std::optional<UsageCharge> chargeUsage(const PcRow &row, const ChargeTerms &terms)
{
    const double before = chargedMinutesBeforePause(row);
    const bool usedFreeMinutes = row.used > 0 && row.freeMin > 0;
    if (before <= 0 && !usedFreeMinutes)
        return std::nullopt;

    const qint64 minutes = qint64(qMax(0.0, roundWhole(before - row.pauseMin)));
    const qint64 percent = terms.minimumPercent;
    const StationRates rates = ratesForStation(row, terms);

    UsageCharge charge;
    charge.usedMinutes = double(minutes);
    chargeAtOneRate(charge, rates.hourlyRate, minutes, percent);
    if (rates.schedule.isEmpty() || !row.start.isValid() || minutes < 1)
        return charge;
    const QList<RateMinutes> perRate = minutesPerRate(row, minutes, rates);
    if (perRate.size() == 1) {
        chargeAtOneRate(charge, perRate.first().rate, minutes, percent);
        return charge;
    }
    // The minimum charge covers the whole usage, so it is the usage's, not a rate's.
    charge.amount = withinMinimum(minutes, percent) ? minimumCharge(perRate.first().rate, percent)
                                                    : mixedAmount(perRate);
    charge.mixedRate = true;
    charge.ratePerMinute = charge.amount.scaled(1, minutes).value_or(Money());
    return charge;
}

double ratePerMinuteColumn(const UsageCharge &charge)
{
    if (charge.mixedRate && charge.usedMinutes > 0)
        return charge.amount.toDouble() / charge.usedMinutes;
    return charge.hourlyRate.toDouble() / double(MINUTES_PER_HOUR);
}

Money chargeSoFar(const PcRow &row, const ChargeTerms &terms)
{
    if (!row.inUse())
        return Money();
    const std::optional<UsageCharge> charge = chargeUsage(row, terms);
    return charge ? charge->amount : Money();
}

} // namespace kuv
