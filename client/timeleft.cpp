/*
 * Turns a countdown's length and elapsed seconds into the text and warning level to show;
 * TimeLeftWarnings then remembers the highest level given, so that repeated readings do not repeat
 * a warning.
 */
#include "client/timeleft.h"

#include <algorithm>

namespace kuvclient {

namespace {

constexpr qint64 SECONDS_PER_MINUTE = 60;
constexpr qint64 MINUTES_PER_HOUR = 60;

TimeLeft::Warning warningFor(qint64 secondsLeft)
{
    // The tighter limit is tested first, since 45 seconds would pass both.
    if (secondsLeft <= TimeLeft::LAST_WARNING_SECONDS)
        return TimeLeft::Warning::OneMinute;
    if (secondsLeft <= TimeLeft::FIRST_WARNING_SECONDS)
        return TimeLeft::Warning::FiveMinutes;
    return TimeLeft::Warning::None;
}

} // namespace

QString TimeLeft::hoursMinutes(qint64 minutes)
{
    minutes = std::max<qint64>(0, minutes);
    return QStringLiteral("%1:%2")
        .arg(minutes / MINUTES_PER_HOUR)
        .arg(minutes % MINUTES_PER_HOUR, 2, 10, QLatin1Char('0'));
}

TimeLeft TimeLeft::of(qint64 lengthSeconds, qint64 elapsedSeconds)
{
    TimeLeft reading;
    const qint64 elapsed = std::max<qint64>(0, elapsedSeconds);
    if (lengthSeconds >= OPEN_ENDED_MINUTES * SECONDS_PER_MINUTE) {
        reading.kind = Kind::Used;
        reading.clock = hoursMinutes(elapsed / SECONDS_PER_MINUTE);
        return reading;
    }
    const qint64 left = std::max<qint64>(0, lengthSeconds - elapsed);
    // Adding 59 before dividing rounds up: 61 seconds give 120 / 60 = 2, 60 give 1, and 0 gives 0.
    reading.clock = hoursMinutes((left + SECONDS_PER_MINUTE - 1) / SECONDS_PER_MINUTE);
    reading.warning = warningFor(left);
    return reading;
}

TimeLeft::Warning TimeLeftWarnings::next(const TimeLeft &reading)
{
    // Relies on Warning being declared in rising urgency.
    if (reading.kind != TimeLeft::Kind::Left || reading.warning <= m_given)
        return TimeLeft::Warning::None;
    m_given = reading.warning;
    return reading.warning;
}

} // namespace kuvclient
