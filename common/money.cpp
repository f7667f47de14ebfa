#include "common/money.h"

#include "common/fixeddecimal.h"

#include <cmath>

namespace kuv {

const QString Money::OUT_OF_RANGE_MESSAGE =
    QStringLiteral("Amount out of range! Amounts from -99999999999999.99 to 99999999999999.99 "
                   "are accepted.");

namespace {

constexpr int CURRENCY_DECIMALS = 4;

bool inRange(qint64 units)
{
    return units >= -Money::MAX_UNITS && units <= Money::MAX_UNITS;
}

} // namespace

std::optional<Money> Money::fromUnits(qint64 units)
{
    if (!inRange(units))
        return std::nullopt;
    return Money(units);
}

std::optional<Money> Money::fromWhole(qint64 whole)
{
    qint64 units = 0;
    if (__builtin_mul_overflow(whole, UNITS_PER_WHOLE, &units))
        return std::nullopt;
    return fromUnits(units);
}

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The decimal digits, not the binary value, decide: 2.675 is 2.6750 and not 2.67499...
    const FixedDecimal decimal = toFixedDecimal(value, CURRENCY_DECIMALS, HalfRounding::ToEven);
    const QString digits = decimal.integerDigits + decimal.fractionDigits;
    if (digits.size() > 18)
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!digits.isEmpty() && !ok)
        return std::nullopt;
    return fromUnits(decimal.negative ? -magnitude : magnitude);
}

double Money::toDouble() const
{
    // Through the decimal text, so 0.1 comes back as the double nearest to 0.1.
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    const QString text = QStringLiteral("%1%2.%3")
                             .arg(m_units < 0 ? QStringLiteral("-") : QString())
                             .arg(magnitude / UNITS_PER_WHOLE)
                             .arg(magnitude % UNITS_PER_WHOLE, CURRENCY_DECIMALS, 10, QLatin1Char('0'));
    return text.toDouble();
}

Money Money::roundedWhole() const
{
    qint64 whole = m_units / UNITS_PER_WHOLE;
    const qint64 rest = m_units % UNITS_PER_WHOLE; // carries the sign of m_units
    const qint64 half = UNITS_PER_WHOLE / 2;
    const qint64 restSize = rest < 0 ? -rest : rest;
    const qint64 away = rest < 0 ? -1 : 1;
    if (restSize > half || (restSize == half && whole % 2 != 0))
        whole += away;
    // |whole| is at most MAX_UNITS / UNITS_PER_WHOLE + 1, so the product stays in the range
    // that fromUnits accepts except for the very edge, where the amount stays as it was.
    return fromWhole(whole).value_or(*this);
}

std::optional<Money> Money::plus(Money other) const
{
    qint64 sum = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &sum))
        return std::nullopt;
    return fromUnits(sum);
}

std::optional<Money> Money::minus(Money other) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &difference))
        return std::nullopt;
    return fromUnits(difference);
}

namespace {

// numerator / denominator to the nearest whole number, halves to even.
__int128 dividedHalfToEven(__int128 numerator, __int128 denominator)
{
    if (denominator < 0) {
        denominator = -denominator;
        numerator = -numerator;
    }
    __int128 quotient = numerator / denominator;
    const __int128 rest = numerator % denominator; // carries the sign of numerator
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += rest < 0 ? -1 : 1;
    return quotient;
}

} // namespace

std::optional<Money> Money::scaled(qint64 numerator, qint64 denominator) const
{
    if (denominator == 0)
        return std::nullopt;
    const __int128 units = dividedHalfToEven(__int128(m_units) * numerator, denominator);
    if (units > MAX_UNITS || units < -MAX_UNITS)
        return std::nullopt;
    return Money(qint64(units));
}

std::optional<Money> Money::scaledToWhole(qint64 numerator, qint64 denominator) const
{
    if (denominator == 0)
        return std::nullopt;
    const __int128 wholes
        = dividedHalfToEven(__int128(m_units) * numerator, __int128(denominator) * UNITS_PER_WHOLE);
    if (wholes > MAX_UNITS / UNITS_PER_WHOLE || wholes < -MAX_UNITS / UNITS_PER_WHOLE)
        return std::nullopt;
    return Money(qint64(wholes) * UNITS_PER_WHOLE);
}

QString Money::plainText() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString text = QString::number(magnitude / UNITS_PER_WHOLE);
    QString fraction = QStringLiteral("%1").arg(magnitude % UNITS_PER_WHOLE, CURRENCY_DECIMALS, 10,
                                                QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return m_units < 0 ? QLatin1Char('-') + text : text;
}

QString Money::text(NumberMask mask) const
{
    return formatNumber(toDouble(), mask);
}

} // namespace kuv
