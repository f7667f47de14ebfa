/*
 * Defines, once for all its includers, the category the header declares.
 */
#include "server/stations/stationslog.h"

Q_LOGGING_CATEGORY(lcStations, "kuv.stations")
