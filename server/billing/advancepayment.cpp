#include "server/billing/advancepayment.h"

#include "server/core/db/sqlrunner.h"

bool settleAdvancePayment(const QSqlDatabase &cafe, qint64 stationId, Money used, QString *error)
{
    if (used == Money())
        return true;
    return runStatement(cafe,
                        QStringLiteral("UPDATE PC SET ADVPAY = 0 WHERE PCID = ? AND ADVPAY = ?"),
                        {stationId, used.toDouble()}, error);
}
