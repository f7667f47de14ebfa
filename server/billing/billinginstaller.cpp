/*
 * Builds the billing part of the console and wires it together: the charge descriptions, the
 * billing tab, the description panel and the link to the station grid. One descriptions object is
 * shared by the tab, the panel and the tab preparations, so they all work on the same entries. It
 * is created and read first because the others take a reference to it.
 */
#include "server/billing/billinginstaller.h"

#include "server/billing/billingsources.h"
#include "server/billing/chargedescriptions.h"
#include "server/billing/billingtab.h"
#include "server/billing/consoletabpreparations.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdescpanel.h"
#include "server/core/frmmain.h"
#include "server/core/servercontext.h"
#include "server/stations/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QLayout>
#include <QTabWidget>

namespace {

// The bill is always the station grid's current row, and the grid shows what the tab writes
// into the station rows.
void followStationGrid(frmMain &console, BillingTab &tab)
{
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
    // The tab is the connection's context object, so the connection ends with the tab and the
    // reference captured in the lambda is not used after that.
    QObject::connect(&stations, &StationGridModel::currentStationChanged, &tab, follow);
    QObject::connect(&tab, &BillingTab::stationsChanged, login, &ClientLoginTab::refreshStations);
    // The signal reports later changes only, so the row that is already current is taken over here
    // once.
    follow();
}

} // namespace

InstalledBilling installBilling(frmMain &console, ServerContext &context)
{
    ChargeDescriptions *descriptions = makeChargeDescriptions(context, &console);
    descriptions->requery();

    QWidget *billingPage = console.tab(ConsoleTab::Billing);
    auto *tab = new BillingTab(context, *descriptions, makeInventoryPosting(context), billingPage);
    billingPage->layout()->addWidget(tab);

    QWidget *administration = console.tab(ConsoleTab::Administration);
    administration->layout()->addWidget(
        new OthersDescPanel(*descriptions, context.inventoryInUse, *context.prompter, administration));

    followStationGrid(console, *tab);
    InstalledBilling installed;
    installed.tab = tab;
    // The preparations depend on a tab widget named SSTab1; without one the billing tab is still
    // installed and returned.
    if (auto *tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1")))
        installed.tabPreparations =
            new ConsoleTabPreparations(console, *tabs, *tab, *descriptions, context);
    return installed;
}
