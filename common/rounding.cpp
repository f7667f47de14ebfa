/*
 * Rounds a double by way of a decimal: one helper does the work, and the public functions differ
 * in the number of decimals they pass.
 */
#include "common/rounding.h"

#include "common/fixeddecimal.h"

#include <cmath>

namespace {

double roundHalfEven(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    return toFixedDecimal(v, decimals, HalfRounding::ToEven).plainText().toDouble();
}

} // namespace

double roundWhole(double v)
{
    return roundHalfEven(v, 0);
}

double roundTo2(double v)
{
    return roundHalfEven(v, 2);
}

double roundCurrency(double v)
{
    return roundHalfEven(v, 4);
}
