#include "server/console/billinginstaller.h"

#include "server/console/billingtab.h"
#include "server/billing/inventoryitems.h"
#include "server/billing/inventoryjournal.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/console/othersdescpanel.h"
#include "server/core/activitylog.h"
#include "server/console/frmmain.h"
#include "server/core/servercontext.h"
#include "server/console/clientlogintab.h"
#include "server/stations/stationgridmodel.h"


namespace {

// With an inventory database in use the descriptions come from its item master and saved
// bills are posted to its journal; otherwise the café's own price list serves and nothing
// is posted.
ChargeDescriptions *makeChargeDescriptions(ServerContext &context, QObject *parent)
{
    if (context.inventoryInUse)
        return new InventoryItems(context.inventory, parent);
    return new OthersDescList(context.inventory, parent);
}

std::unique_ptr<InventoryPosting> makeInventoryPosting(ServerContext &context)
{
    if (!context.inventoryInUse)
        return std::make_unique<NoInventoryPosting>();
    ActivityLog *log = context.log;
    return std::make_unique<InventoryJournal>(context.inventory, [log](const QString &line) {
        if (log)
            log->LogWindow(line);
    });
}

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
    QObject::connect(&stations, &StationGridModel::currentStationChanged, &tab, follow);
    QObject::connect(&tab, &BillingTab::stationsChanged, login, &ClientLoginTab::refreshStations);
    follow();
}

} // namespace

InstalledBilling installBilling(frmMain &console, ServerContext &context)
{
    ChargeDescriptions *descriptions = makeChargeDescriptions(context, &console);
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
