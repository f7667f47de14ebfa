#pragma once

class QObject;

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The activity log and the income reports: GET /api/v1/log?since=<n> gives the entries after
// the n-th one counted since the server started; GET /api/v1/reports lists the reports and
// /api/v1/reports/<name>.pdf?date=YYYY-MM-DD (a daily report) or ?month=YYYY-MM (a monthly
// one) gives one as a PDF. A PDF is made by a report job, off the event loop; its answer
// follows when the job is done.
void addLogAndReportRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner);

} // namespace kuv
