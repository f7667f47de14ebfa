#pragma once

namespace kuv {

class ApiRouter;
class ChargeDescriptions;
struct AdminApiServices;

// A station's bill as the Billing tab shows it (usage rows, other charges, totals, advance
// payment, amount in words), other charges added to it, and its save with the cash received,
// as the console's Bill/Print saves it. The web user is the ADMIN of what is written.
void addBillRoutes(ApiRouter &router, AdminApiServices &services, ChargeDescriptions &descriptions);

} // namespace kuv
