#pragma once

class QObject;

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The café's zones: listed with their stations and schedule lines; added, priced, given
// schedule lines and removed by the chief administrator, who also puts a station into a
// zone; a zone's stations woken; and the day's or month's usage income per zone as a PDF.
void addZoneRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner);

} // namespace kuv
