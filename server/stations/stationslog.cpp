/*
 * Defines the log category declared in the header, once for the program.
 */
#include "server/stations/stationslog.h"

namespace kuv {

Q_LOGGING_CATEGORY(lcStations, "kuv.stations")

} // namespace kuv
