#pragma once

class QObject;

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The stations' routes: the list, start, stop, pause, continue, transfer and the remote
// commands of one station. Each runs the console's own operation with the web user as
// administrator and answers with the station's new state. The list is kept briefly
// (StationListCache, owned by `owner`) and forgotten after every action.
void addStationRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner);

} // namespace kuv
