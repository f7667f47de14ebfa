#include "server/billing/chargeedit.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/billing/plainnumber.h"

namespace kuv {

namespace ChargeEdit {

std::optional<QString> refusedNegative(ChargeColumn column, const QString &text,
                                       const ChargeSnapshot &snapshot)
{
    if (Val(text) >= 0)
        return std::nullopt;
    switch (column) {
    case ChargeColumn::Qty:
        return plainNumber(snapshot.qty);
    case ChargeColumn::UnitPrice:
        return plainNumber(snapshot.unitPrice);
    case ChargeColumn::Amount:
        if (snapshot.itemType == ITEM_TYPE_NEGATIVE_ALLOWED)
            return std::nullopt;
        return plainNumber(snapshot.amount);
    case ChargeColumn::Description:
    case ChargeColumn::Paid:
        break;
    }
    return std::nullopt;
}

std::optional<Money> chargeAmount(double qty, double unitPrice)
{
    return Money::fromDouble(roundWhole(unitPrice * qty));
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
        const double amount = typed.amount.toDouble();
        if (typed.qty > 0 && typed.unitPrice >= 0)
            after.unitPrice = roundCurrency(amount / typed.qty);
        else if (typed.qty == 0 && typed.unitPrice > 0)
            after.qty = amount / typed.unitPrice;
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
