/*
 * Does the sums and wording of a bill without touching the database; a sum that leaves the range
 * of Money gives nothing instead of a wrong figure.
 */
#include "server/billing/billarithmetic.h"

#include "server/billing/amountinwords.h"

namespace kuv {

namespace BillArithmetic {

std::optional<Money> runningWholeTotal(const QList<Money> &amounts)
{
    Money total;
    for (const Money &amount : amounts) {
        const std::optional<Money> sum = total.plus(amount);
        if (!sum)
            return std::nullopt;
        total = sum->roundedWhole();
    }
    return total;
}

std::optional<Money> exactSum(const QList<Money> &amounts)
{
    Money total;
    for (const Money &amount : amounts) {
        const std::optional<Money> sum = total.plus(amount);
        if (!sum)
            return std::nullopt;
        total = *sum;
    }
    return total;
}

void appendRoundingLine(QList<ReceiptLine> &lines, Money rounding)
{
    if (rounding != Money())
        lines.append({ROUNDING_LINE, QString(), rounding});
}

QString settledAtNothingText(const QString &stationNumber)
{
    return QStringLiteral("The bill of %1 rounds to 0.00: its rows are marked paid, no money "
                          "is taken.")
        .arg(stationNumber.trimmed());
}

// A negative result is the balance still to pay: advance 5, cash 4 and total 12 give -3.
std::optional<Money> changeOrBalance(Money advancePayment, Money cashReceived, Money total)
{
    const std::optional<Money> paid = advancePayment.plus(cashReceived);
    if (!paid)
        return std::nullopt;
    return paid->minus(total);
}

QString billAnnouncement(const QString &stationNumber, Money total)
{
    // The words end in a blank, so 12 reads "twelve ." at the end.
    return stationNumber + QStringLiteral("! Total bill is.. ")
        + AmountInWords(WholeAmount(total.roundedWhole().wholePart())) + QStringLiteral(".");
}

} // namespace BillArithmetic

} // namespace kuv
