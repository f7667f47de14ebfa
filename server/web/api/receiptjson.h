#pragma once

#include <QJsonObject>

namespace kuv {

struct Receipt;

// A saved bill's receipt for the browser, with what the console's receipt shows: the café,
// station, member, date, operator and reference, each line, the total, advance payment, cash
// and change. Amounts and the date are texts already in the café's formats ("20.00",
// "12/13/2026 1:05:09 PM"), so every page shows them alike.
QJsonObject receiptJson(const Receipt &receipt);

} // namespace kuv
