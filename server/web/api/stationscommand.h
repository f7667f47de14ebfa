#pragma once

#include "server/web/api/apicall.h"
#include "server/web/api/httpresponse.h"

namespace kuv {

struct AdminApiServices;

// POST /api/v1/stations/command: one remote command to every station ("stations": "all") or
// to the stations named in a list, all at once. A quick-access command goes to each station
// as its own send; a Send Control command goes as one walk over them, whose answers the
// console's status bar counts. 404 and nothing sent when a name names no station.
HttpResponse commandStations(AdminApiServices &services, const ApiCall &call);

} // namespace kuv
