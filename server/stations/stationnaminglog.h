#pragma once

#include "server/stations/pcrow.h"

namespace kuv {

class ActivityLog;

// The activity log's lines for a change of the station list, whether the grid or the web
// made it: a station added, and a station's new name or address.
void logStationAdded(ActivityLog &log, const PcRow &added);
void logStationNaming(ActivityLog &log, const PcRow &before, const PcRow &after);

} // namespace kuv
