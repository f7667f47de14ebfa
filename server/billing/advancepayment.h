#pragma once

#include "common/money.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// A station's advance payment (PC.ADVPAY) waits on the station, whatever ended the usage it
// was paid for, until the bill that uses it is saved. The caller puts the settling into the
// transaction of that save.

// Clears the advance of the station with PC key `stationId` when it still holds `used`, the
// advance the bill counted; an advance typed in since then is left for the next bill.
bool settleAdvancePayment(const QSqlDatabase &cafe, qint64 stationId, Money used,
                          QString *error = nullptr);

} // namespace kuv
