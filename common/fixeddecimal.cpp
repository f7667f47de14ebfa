/*
 * Rounds a double in decimal instead of binary. toScientific gives 15 significant digits and an
 * exponent, toFixedDecimal splits the digits into kept and dropped ones, and roundsUp decides from
 * the dropped ones whether incremented adds one to the last kept place. The sign is handled apart
 * from the digits, so rounding works on the magnitude.
 */
#include "common/fixeddecimal.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace {

constexpr int SIGNIFICANT_DIGITS = 15;

struct Scientific
{
    bool negative = false;
    QString digits; // SIGNIFICANT_DIGITS digits, the first one before the decimal point
    int exponent = 0;
};

Scientific toScientific(double value)
{
    // The longest result, with sign, point and a three-digit exponent, takes 22 characters and
    // fits.
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::scientific, SIGNIFICANT_DIGITS - 1);
    const QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    Scientific s;
    QString mantissa = text.section(QLatin1Char('e'), 0, 0);
    s.exponent = text.section(QLatin1Char('e'), 1, 1).toInt();
    if (mantissa.startsWith(QLatin1Char('-'))) {
        s.negative = true;
        mantissa.remove(0, 1);
    }
    s.digits = mantissa.remove(QLatin1Char('.'));
    return s;
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    // Reached when all digits were 9, or when there were none: "999" becomes "1000" and "" becomes
    // "1".
    return QLatin1Char('1') + digits;
}

bool roundsUp(const QString &kept, const QString &dropped, HalfRounding rounding)
{
    if (dropped.isEmpty() || dropped[0] < QLatin1Char('5'))
        return false;
    // An exact half is a 5 followed by zeros only; "5001" is more than half and rounds up in
    // either mode.
    const bool exactHalf = dropped[0] == QLatin1Char('5')
            && dropped.mid(1).count(QLatin1Char('0')) == dropped.size() - 1;
    if (!exactHalf || rounding == HalfRounding::AwayFromZero)
        return true;
    // With no kept digit the last place is 0, which is even, so ToEven rounds 0.005 to 0.00 at two
    // decimals.
    const int lastKept = kept.isEmpty() ? 0 : kept.back().digitValue();
    return lastKept % 2 == 1;
}

} // namespace

QString FixedDecimal::plainText() const
{
    QString text = negative ? QStringLiteral("-") : QString();
    text += integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits;
    if (!fractionDigits.isEmpty())
        text += QLatin1Char('.') + fractionDigits;
    return text;
}

FixedDecimal toFixedDecimal(double value, int decimals, HalfRounding rounding)
{
    const Scientific s = toScientific(value);
    // Digits with a weight of at least 10^-decimals are kept.
    const int keepCount = s.exponent + decimals + 1;
    QString kept;
    QString dropped;
    if (keepCount >= 0) {
        // Zeros fill the places beyond the 15 digits of a large value, so the integer part keeps
        // its length.
        kept = s.digits.left(keepCount).leftJustified(keepCount, QLatin1Char('0'));
        dropped = s.digits.mid(keepCount);
    } // else the value is below a tenth of the last kept place and rounds to zero.
    if (roundsUp(kept, dropped, rounding))
        kept = incremented(kept);
    // Ensures at least one integer digit before the split: "1" with 2 decimals becomes "001", then
    // an empty integer part and "01".
    kept = kept.rightJustified(decimals + 1, QLatin1Char('0'));

    FixedDecimal d;
    d.integerDigits = kept.left(kept.size() - decimals);
    while (d.integerDigits.startsWith(QLatin1Char('0')))
        d.integerDigits.remove(0, 1);
    d.fractionDigits = kept.right(decimals);
    // Tested after rounding, so -0.001 at two decimals does not become "-0.00".
    d.negative = s.negative && kept.count(QLatin1Char('0')) != kept.size();
    return d;
}
