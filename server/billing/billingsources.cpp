/*
 * Chooses, by the context's inventoryInUse flag, the description list and the posting object a
 * bill works with. Both functions test the same flag, so descriptions from the item master go
 * together with a journal on the same database.
 */
#include "server/billing/billingsources.h"

#include "server/billing/inventoryitems.h"
#include "server/billing/inventoryjournal.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"

namespace kuv {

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
    // The callback keeps a copy of the log pointer, so the log must outlive the journal; with no
    // log the line is dropped.
    ActivityLog *log = context.log;
    return std::make_unique<InventoryJournal>(context.inventory, [log](const QString &line) {
        if (log)
            log->LogWindow(line);
    });
}

} // namespace kuv
