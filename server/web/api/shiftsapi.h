#pragma once

class QObject;

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The counter's shifts: open one with the float, see the open one, close it with the cash
// counted, list them, and each shift's or day's report as JSON and as a PDF. The web user is
// the administrator who opens and closes; only the chief sees other administrators' shifts.
void addShiftRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner);

} // namespace kuv
