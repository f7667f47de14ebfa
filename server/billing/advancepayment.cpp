/*
 * Hands the clearing of a used advance to PcTable; a zero advance counts as settled without
 * touching the database.
 */
#include "server/billing/advancepayment.h"

#include "server/stations/pctable.h"

namespace kuv {

bool settleAdvancePayment(const QSqlDatabase &cafe, qint64 stationId, Money used, QString *error)
{
    if (used == Money())
        return true;
    return succeeded(PcTable::settleAdvancePayment(cafe, stationId, used), error);
}

} // namespace kuv
