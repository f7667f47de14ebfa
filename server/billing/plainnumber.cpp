#include "server/billing/plainnumber.h"

#include "common/fixeddecimal.h"

#include <cmath>

namespace kuv {

namespace {

constexpr int DECIMALS = 4;

} // namespace

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = toFixedDecimal(value, DECIMALS, HalfRounding::ToEven).plainText();
    // Without a point the zeros count: 100 must stay 100, while 2.5000 becomes 2.5.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace kuv
