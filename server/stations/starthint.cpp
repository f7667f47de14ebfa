#include "server/stations/starthint.h"

#include "common/val.h"

namespace kuv {

std::optional<QString> startMinutesHint(const PcRow &station, const ConsoleInputs &inputs)
{
    // A box of 0 gives no hint, because such a start turns into open time in
    // StationOperations::startNewUsage.
    if (station.inUse() || station.setMin != 0 || inputs.minuteKind != MinuteKind::Additional
        || Val(inputs.minutesBox) <= 0)
        return std::nullopt;
    return QStringLiteral("%1 started without set minutes: the box adds minutes to a running "
                          "station only. Type a new usage's minutes in the I. Min cell before "
                          "Start.")
        .arg(station.pcNo);
}

} // namespace kuv
