#pragma once

#include "server/stations/pcrow.h"

#include <QString>

#include <optional>

namespace kuv {

// The operator's running estimate for the selected station: its own rate (0 while none is
// set) over the minutes used less whole paused minutes, as a whole number; no minimum
// charge. Nothing when the row holds no USED or PAUSEMIN: the label then keeps its text.
std::optional<double> currentBill(const PcRow &row);

// "Current Bill : " and the bill as "0.00", for the label `lblBill`.
std::optional<QString> currentBillText(const PcRow &row);

} // namespace kuv
