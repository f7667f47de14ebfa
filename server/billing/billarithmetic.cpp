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

std::optional<Money> runningWholeTotalOf(const QList<double> &amounts)
{
    QList<Money> exact;
    for (double amount : amounts) {
        const std::optional<Money> money = Money::fromDouble(amount);
        if (!money)
            return std::nullopt;
        exact.append(*money);
    }
    return runningWholeTotal(exact);
}

std::optional<Money> changeOrBalance(Money advancePayment, Money cashReceived, Money total)
{
    const std::optional<Money> paid = advancePayment.plus(cashReceived);
    if (!paid)
        return std::nullopt;
    return paid->minus(total);
}

QString billAnnouncement(const QString &stationNumber, Money total)
{
    return stationNumber + QStringLiteral("! Total bill is.. ")
        + AmountInWords(WholeAmount(total.roundedWhole().wholePart())) + QStringLiteral(".");
}

} // namespace BillArithmetic

} // namespace kuv
