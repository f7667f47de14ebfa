#pragma once

namespace kuv {

class BillingTab;
class frmMain;
struct ServerContext;

// The billing parts of the console, installed into it at start-up.
struct InstalledBilling {
    BillingTab *tab = nullptr;
};

// Puts the Billing tab into the console's "Billing" page and the price list of other
// charges into its "Administration" page, and lets the bill follow the station grid's
// current row.
InstalledBilling installBilling(frmMain &console, ServerContext &context);

} // namespace kuv
