#pragma once

namespace kuv {

class ApiRouter;
class ChargeDescriptions;
struct AdminApiServices;

// The café's settings: the price list of other charges, the rates, and the global
// variables (read by anyone logged in, written only by the chief administrator).
void addSettingsRoutes(ApiRouter &router, AdminApiServices &services, ChargeDescriptions &descriptions);

} // namespace kuv
