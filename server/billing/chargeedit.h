#pragma once

#include "common/money.h"

#include <QString>

#include <optional>

namespace kuv {

// The columns of the other-charges grid `grdOTHERS`, by index.
enum class ChargeColumn { Description = 0, Qty = 1, UnitPrice = 2, Amount = 3, Paid = 4 };

// The inventory item type whose charges may carry a negative amount (a return).
inline constexpr int ITEM_TYPE_NEGATIVE_ALLOWED = 2;

// A charge's figures as they were when the operator began editing one of its cells; a
// typed value that is refused is replaced by these.
struct ChargeSnapshot {
    double qty = 0;
    Money unitPrice;
    Money amount;
    int itemType = 0; // 0 for a charge that is no inventory item
};

// The charge's figures after a cell of it was updated.
struct ChargeFigures {
    double qty = 0;
    Money unitPrice;
    Money amount;
};

namespace ChargeEdit {

// What a charge may hold, whichever door it comes in by: the console's grid, the web pages
// or the API.
inline constexpr double MOST_QUANTITY = 100000;
inline constexpr qint64 MOST_UNIT_PRICE = 1'000'000'000;

// Whether a quantity and a unit price lie within those limits (neither below 0).
bool withinLimits(double qty, Money unitPrice);

// A quantity in ten-thousandths, the precision it is priced at; nothing beyond the limits.
std::optional<qint64> quantityUnits(double qty);

// While a cell's text changes: a negative quantity or unit price is never accepted, a
// negative amount only for inventory items of type 2. Returns the text to put back into the
// cell (the snapshot's value), or nothing when the typed text may stand. A text that holds
// no number counts as 0 and stands.
std::optional<QString> refusedNegative(ChargeColumn column, const QString &text,
                                       const ChargeSnapshot &snapshot);

// The whole amount nearest to quantity × unit price, halves to even: 3 × 2.50 gives 8,
// 1 × 2.50 gives 2. Nothing when it leaves the range of Money.
std::optional<Money> chargeAmount(double qty, Money unitPrice);

// The figures after `column` was updated; `typed` holds the charge's figures with the new
// value already in that column. A new quantity or unit price
// prices the charge; a typed amount derives the unit price (quantity above 0, unit price
// not negative) or else the quantity (quantity 0, unit price above 0), or stands alone.
// Other columns change no figure. Nothing when an amount leaves the range of Money.
std::optional<ChargeFigures> afterUpdate(ChargeColumn column, const ChargeFigures &typed);

} // namespace ChargeEdit

} // namespace kuv
