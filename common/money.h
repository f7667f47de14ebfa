#pragma once

#include "common/numbermask.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kuv {

// An amount of money counted in ten-thousandths of the currency unit, the precision of the
// currency columns. Bill totals are sums of many such amounts; holding them as 64-bit whole
// counts keeps every sum exact. Amounts are limited to MAX_UNITS either side of zero, so a
// few of them always add up without overflow; arithmetic that would leave the range gives
// nothing instead of a wrapped value.
class Money
{
public:
    static constexpr qint64 UNITS_PER_WHOLE = 10000;
    // 99999999999999.9999
    static constexpr qint64 MAX_UNITS = 999'999'999'999'999'999;
    // What the operator is told when an amount lies outside the range.
    static const QString OUT_OF_RANGE_MESSAGE;

    constexpr Money() = default;

    // Nothing when units lie outside the range.
    static std::optional<Money> fromUnits(qint64 units);
    static std::optional<Money> fromWhole(qint64 whole);
    // The value rounded to four decimals, halves to even, as a currency column stores it.
    // Nothing for a value outside the range, NaN or an infinity.
    static std::optional<Money> fromDouble(double value);
    // An amount read from a column: as fromDouble, 0 for what no column of the café holds.
    static Money fromStored(double value) { return fromDouble(value).value_or(Money()); }

    qint64 units() const { return m_units; }
    double toDouble() const;
    bool isWhole() const { return m_units % UNITS_PER_WHOLE == 0; }
    // The whole currency units, the fraction cut off.
    qint64 wholePart() const { return m_units / UNITS_PER_WHOLE; }

    // The nearest whole amount, halves to the even neighbour: 12.5 gives 12, 19.5 gives 20.
    Money roundedWhole() const;

    std::optional<Money> plus(Money other) const;
    std::optional<Money> minus(Money other) const;

    // The amount times numerator / denominator, to the ten-thousandth, halves to even, worked
    // out in whole numbers: 7 an hour for 1 minute is 7 × 1 / 60 = 0.1167. Nothing for a zero
    // denominator or a result outside the range.
    std::optional<Money> scaled(qint64 numerator, qint64 denominator) const;
    // The same rounded once to the nearest whole amount, halves to even: 2.50 × 3 / 1 is 8.
    std::optional<Money> scaledToWhole(qint64 numerator, qint64 denominator) const;

    // The amount as typed into a cell or an API field: no trailing zeros ("25.5", "30",
    // "-0.1167").
    QString plainText() const;

    // The amount through a display mask, e.g. "20.00" with NumberMask::Fixed2.
    QString text(NumberMask mask) const;

    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 units)
        : m_units(units)
    {
    }

    qint64 m_units = 0;
};

} // namespace kuv
