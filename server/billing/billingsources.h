#pragma once

#include <memory>

class QObject;

namespace kuv {

class ChargeDescriptions;
class InventoryPosting;
struct ServerContext;

// Where bills get their charge descriptions and post their sales: with an inventory
// database in use the descriptions come from its item master and saved bills are posted to
// its journal; otherwise the café's own price list serves and nothing is posted. The
// console's Billing tab and the web administration make theirs here alike.
ChargeDescriptions *makeChargeDescriptions(ServerContext &context, QObject *parent);
std::unique_ptr<InventoryPosting> makeInventoryPosting(ServerContext &context);

} // namespace kuv
