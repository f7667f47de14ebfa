/*
 * Creates the billing widgets, places them in the console's pages and links the Billing tab to the
 * station grid. The link runs both ways: a new current station selects the bill, and a change made
 * by the tab refreshes the station rows.
 */
#include "server/console/billinginstaller.h"

#include "server/console/billingtab.h"
#include "server/billing/billingsources.h"
#include "server/billing/chargedescriptions.h"
#include "server/billing/inventoryposting.h"
#include "server/console/othersdescpanel.h"
#include "server/console/frmmain.h"
#include "server/core/servercontext.h"
#include "server/console/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

namespace kuv {

namespace {

// The bill is always the station grid's current row, and the grid shows what the tab writes
// into the station rows.
void followStationGrid(frmMain &console, BillingTab &tab)
{
    // A console without the login tab still gets its billing panels; the bill then follows
    // nothing.
    ClientLoginTab *login = console.clientLoginTab();
    if (!login)
        return;
    StationGridModel &stations = login->stations();
    const auto follow = [&tab, &stations] {
        if (const std::optional<PcRow> station = stations.currentStation())
            tab.setSelectedStation(station->id);
        else
            tab.clearSelectedStation();
    };
    // The tab is the context object, so the connection ends with it and the lambda never runs with
    // a dangling reference to it.
    QObject::connect(&stations, &StationGridModel::currentStationChanged, &tab, follow);
    QObject::connect(&tab, &BillingTab::stationsChanged, login, &ClientLoginTab::refreshStations);
    // The signal reports changes only, so the station that is already current is taken over by
    // hand.
    follow();
}

} // namespace

InstalledBilling installBilling(frmMain &console, ServerContext &context)
{
    ChargeDescriptions *descriptions = makeChargeDescriptions(context, &console);
    // Loaded before the tab is built, because the tab's constructor fills its list from these
    // entries.
    descriptions->requery();

    auto *tab = new BillingTab(context, *descriptions, makeInventoryPosting(context),
                               console.tab(ConsoleTab::Billing));
    console.addPanel(ConsoleTab::Billing, tab);
    console.addPanel(ConsoleTab::Administration,
                     new OthersDescPanel(*descriptions, context.inventoryInUse, *context.prompter,
                                         console.tab(ConsoleTab::Administration)));
    followStationGrid(console, *tab);
    return InstalledBilling{tab};
}

} // namespace kuv
