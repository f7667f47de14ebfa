#pragma once

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The station list as the Administration tab edits it, for the chief administrator only: a
// station added with its name and address, an idle one renamed or given another address,
// an idle one removed.
void addStationListRoutes(ApiRouter &router, AdminApiServices &services);

} // namespace kuv
