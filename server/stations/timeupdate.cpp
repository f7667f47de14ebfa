#include "server/stations/timeupdate.h"

#include "server/core/db/sqldialect.h"
#include "server/stations/pausespans.h"

#include <cmath>

namespace kuv {

namespace {

constexpr double HUNDREDTHS_PER_MINUTE = 100;
constexpr double SECONDS_PER_MINUTE = 60;

} // namespace

std::optional<RunningUsage> runningUsage(const PcRow &row)
{
    if (!row.inUse())
        return std::nullopt;
    // The row's times are read back from their stored text, which names the instant.
    const LocalZone zone;
    const std::optional<StoredMoment> start = StoredMoment::read(row.start, zone);
    if (!start)
        return std::nullopt;
    std::optional<StoredMoment> paused;
    if (row.paused())
        paused = StoredMoment::read(row.pausedAt, zone);
    return RunningUsage{row.id,          *start,     paused,      row.remain, row.used,
                        PauseSpans::startOf(row.pauses), row.setMin, row.freeMin, row.pauseMin};
}

double minutesFromSeconds(qint64 seconds)
{
    // Hundredths of a minute are 5/3 of the seconds, so the part to round away is 0, 1/3 or
    // 2/3 of a hundredth: never a half. Rounding to the nearest in whole numbers gives what
    // roundTo2 gives, without its decimal text, which a tick would pay for on every station.
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const qint64 fifths = magnitude * 5;
    qint64 hundredths = fifths / 3;
    if (fifths % 3 == 2)
        ++hundredths;
    const double minutes = double(hundredths) / HUNDREDTHS_PER_MINUTE;
    return seconds < 0 ? -minutes : minutes;
}

double inHundredths(double minutes)
{
    return double(std::llround(minutes * HUNDREDTHS_PER_MINUTE)) / HUNDREDTHS_PER_MINUTE;
}

namespace {

// The instant the usage keeps counts while START still names it; a START written since
// (a correction) is taken as written.
qint64 secondsSinceStart(const RunningUsage &usage, const StoredMoment &now)
{
    const std::optional<qint64> kept = usage.startInstant;
    if (kept && (*kept == usage.start.earliest || *kept == usage.start.latest))
        return now.earliest - *kept;
    const qint64 counted = qint64(usage.used * SECONDS_PER_MINUTE);
    return elapsedSeconds(usage.start, now, counted);
}

} // namespace

TimeUpdate timeUpdate(const RunningUsage &usage, const StoredMoment &now)
{
    TimeUpdate update;
    update.id = usage.id;
    update.start = usage.start.text;
    update.now = now.text;
    update.remain = usage.remain;
    update.pauseTotal = usage.pauseMin;
    const qint64 elapsed = secondsSinceStart(usage, now);
    if (elapsed < 0)
        return update;
    update.usedMinutes = minutesFromSeconds(elapsed);
    update.remain = inHundredths(usage.setMin + usage.freeMin - update.usedMinutes);
    if (usage.pausedSince) {
        update.pausedSince = usage.pausedSince->text;
        update.pauseMinutes = minutesFromSeconds(elapsedSeconds(*usage.pausedSince, now));
        update.pauseTotal = inHundredths(usage.pauseMin + update.pauseMinutes);
    }
    return update;
}

} // namespace kuv
