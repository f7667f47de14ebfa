#pragma once

#include "server/stations/pcrow.h"

namespace kuv {

// What the operator must see of a station at a glance, apart from a call and its link.
enum class StationGlance {
    Free,
    InUse,
    EndingSoon, // in use with at most ENDING_SOON_MINUTES left of a usage with an end
    TimesUp,    // the time ran out and the usage waits for its bill
    Paused,
};

inline constexpr double ENDING_SOON_MINUTES = 5;

StationGlance stationGlance(const PcRow &row);

} // namespace kuv
