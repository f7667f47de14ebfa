/*
 * Works out a station's running bill and its label text, passing "no figure" through both as an
 * empty optional.
 */
#include "server/stations/currentbill.h"

#include "common/numbermask.h"
#include "server/stations/usagecharge.h"

namespace kuv {

std::optional<Money> currentBill(const PcRow &row, const ChargeTerms &terms)
{
    // Missing figures are reported as nothing, since a computed amount would look like a real
    // bill.
    if (row.billFiguresMissing)
        return std::nullopt;
    return chargeSoFar(row, terms);
}

std::optional<QString> currentBillText(const PcRow &row, const ChargeTerms &terms)
{
    const std::optional<Money> bill = currentBill(row, terms);
    if (!bill)
        return std::nullopt;
    return QStringLiteral("Current Bill : ") + bill->text(NumberMask::Fixed2);
}

} // namespace kuv
