/*
 * Checks and derives a charge's figures while one of its cells is edited. refusedNegative screens
 * the text being typed, and afterUpdate works out the figure that depends on the new value.
 * Pricing by quantity goes through quantityUnits in both directions, so amount and unit price rest
 * on the same rounded quantity.
 */
#include "server/billing/chargeedit.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/billing/plainnumber.h"

#include <cmath>

namespace kuv {

namespace ChargeEdit {

std::optional<QString> refusedNegative(ChargeColumn column, const QString &text,
                                       const ChargeSnapshot &snapshot)
{
    // A lone minus sign holds no number, counts as 0 and passes, so the operator can begin typing
    // a negative amount.
    if (Val(text) >= 0)
        return std::nullopt;
    switch (column) {
    case ChargeColumn::Qty:
        return plainNumber(snapshot.qty);
    case ChargeColumn::UnitPrice:
        return snapshot.unitPrice.plainText();
    case ChargeColumn::Amount:
        if (snapshot.itemType == ITEM_TYPE_NEGATIVE_ALLOWED)
            return std::nullopt;
        return snapshot.amount.plainText();
    case ChargeColumn::Description:
    case ChargeColumn::Paid:
        break;
    }
    return std::nullopt;
}

namespace {

constexpr qint64 QUANTITY_UNITS = 10000;

} // namespace

bool withinLimits(double qty, Money unitPrice)
{
    return qty >= 0 && qty <= MOST_QUANTITY && unitPrice >= Money()
        && unitPrice <= Money::fromWhole(MOST_UNIT_PRICE).value_or(Money());
}

std::optional<qint64> quantityUnits(double qty)
{
    // The range test is negated so that NaN, which fails every comparison, is refused too and
    // never reaches llround.
    if (!(qty >= -MOST_QUANTITY && qty <= MOST_QUANTITY))
        return std::nullopt;
    // 2.5 gives 25000, and 0.00004 gives 0.
    return std::llround(qty * QUANTITY_UNITS);
}

std::optional<Money> chargeAmount(double qty, Money unitPrice)
{
    const std::optional<qint64> units = quantityUnits(qty);
    if (!units)
        return std::nullopt;
    // For 3 × 2.50 the price is scaled by 30000 / 10000 to 7.5, which becomes 8.
    return unitPrice.scaledToWhole(*units, QUANTITY_UNITS);
}

std::optional<ChargeFigures> afterUpdate(ChargeColumn column, const ChargeFigures &typed)
{
    ChargeFigures after = typed;
    switch (column) {
    case ChargeColumn::Qty:
    case ChargeColumn::UnitPrice: {
        const std::optional<Money> amount = chargeAmount(typed.qty, typed.unitPrice);
        if (!amount)
            return std::nullopt;
        after.amount = *amount;
        break;
    }
    case ChargeColumn::Amount: {
        const std::optional<qint64> qty = quantityUnits(typed.qty);
        if (!qty)
            return std::nullopt;
        // Tests the rounded quantity, as it is the divisor below. A quantity such as 0.00004
        // rounds to 0 units without being 0, so neither branch applies and the amount stands
        // alone. With quantity 0 and unit price 2, an amount of 5 gives quantity 2.5.
        if (*qty > 0 && typed.unitPrice >= Money()) {
            // Amount 10 at quantity 4 is 10 × 10000 / 40000, a unit price of 2.50.
            const std::optional<Money> price = typed.amount.scaled(QUANTITY_UNITS, *qty);
            if (!price)
                return std::nullopt;
            after.unitPrice = *price;
        } else if (typed.qty == 0 && typed.unitPrice > Money()) {
            // A quantity is a number, not money: the division may leave a fraction.
            after.qty = double(typed.amount.units()) / double(typed.unitPrice.units());
        }
        break;
    }
    case ChargeColumn::Description:
    case ChargeColumn::Paid:
        break;
    }
    return after;
}

} // namespace ChargeEdit

} // namespace kuv
