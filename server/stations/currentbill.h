#pragma once

#include "common/money.h"
#include "server/stations/chargeterms.h"
#include "server/stations/pcrow.h"

#include <QString>

#include <optional>

namespace kuv {

// The selected station's bill as a stop would charge it now (chargeSoFar): minimum charge,
// pauses, free minutes and the schedule included, so the label, the web pages and the API
// all show what the usage record will hold. Nothing when the row holds no USED or PAUSEMIN:
// the label then keeps its text.
std::optional<Money> currentBill(const PcRow &row, const ChargeTerms &terms);

// "Current Bill : " and the bill as "0.00", for the label `lblBill`.
std::optional<QString> currentBillText(const PcRow &row, const ChargeTerms &terms);

} // namespace kuv
