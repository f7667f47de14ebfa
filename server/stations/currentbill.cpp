#include "server/stations/currentbill.h"

#include "common/numbermask.h"
#include "common/rounding.h"

namespace kuv {

namespace {

constexpr double MINUTES_PER_HOUR = 60;

} // namespace

std::optional<double> currentBill(const PcRow &row)
{
    if (row.billFiguresMissing)
        return std::nullopt;
    const double pause = roundWhole(row.used - row.pauseMin) >= 0 ? roundWhole(row.pauseMin) : 0;
    return roundWhole(row.ratePerHour * (row.used - pause) / MINUTES_PER_HOUR);
}

std::optional<QString> currentBillText(const PcRow &row)
{
    const std::optional<double> bill = currentBill(row);
    if (!bill)
        return std::nullopt;
    return QStringLiteral("Current Bill : ") + formatNumber(*bill, NumberMask::Fixed2);
}

} // namespace kuv
