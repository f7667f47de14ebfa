#pragma once

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// Wake-on-LAN from the web: one station, every station (or a zone's), and a station's
// hardware address typed in (chief administrator).
void addWakeRoutes(ApiRouter &router, AdminApiServices &services);

} // namespace kuv
