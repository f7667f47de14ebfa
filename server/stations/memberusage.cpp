/*
 * Works out what a member's login writes into a station's row and what a logout leaves in it.
 * Nothing here touches the database: the functions return column lists or a changed copy of the
 * row, and writing them is left to the caller.
 */
#include "server/stations/memberusage.h"

#include "server/stations/pausespans.h"
#include "server/stations/stationstatus.h"
#include "server/stations/storedmoment.h"
#include "server/stations/timeupdate.h"

namespace kuv {

PcFields memberUsageFields(const MemberStart &start, const QDateTime &now)
{
    const double minutes = double(start.minutes);
    // START and the instant in PAUSES come from the same `now`, so they name one moment.
    return {{PcColumn::START, pcDateTimeValue(now)},
            {PcColumn::PAUSES, PauseSpans::startedAt(now)},
            {PcColumn::USED, 0.0},
            {PcColumn::MEMBER, start.user},
            {PcColumn::MEMBERFLAG, 1.0},
            {PcColumn::SETMIN, minutes},
            {PcColumn::REMAIN, minutes},
            {PcColumn::STATUS, StationStatus::STARTED}};
}

PcFields unknownStationFields(const MemberStart &start, const QDateTime &now)
{
    // A copy, so that the limit the login brought gives way to 999999 in both SETMIN and REMAIN.
    MemberStart openEnded = start;
    openEnded.minutes = MemberStart::OPEN_ENDED_MINUTES;
    PcFields fields{{PcColumn::PCNO, QStringLiteral("H") + start.ip}, {PcColumn::IP, start.ip}};
    fields.append(memberUsageFields(openEnded, now));
    return fields;
}

std::optional<PcRow> usageAtLogout(const PcRow &row, const QString &user, const QDateTime &moment)
{
    const std::optional<RunningUsage> usage = runningUsage(row);
    // A usage begun exactly at `moment` still ends; only a later START is refused.
    if (!usage || row.member != user || row.start > moment)
        return std::nullopt;
    const TimeUpdate charged = timeUpdate(*usage, StoredMoment::of(moment));
    PcRow ended = row;
    ended.pauseMin = charged.pauseTotal;
    ended.used = charged.usedMinutes;
    ended.remain = charged.remain;
    return ended;
}

} // namespace kuv
