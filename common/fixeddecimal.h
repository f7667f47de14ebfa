#pragma once

#include <QString>

enum class HalfRounding { ToEven, AwayFromZero };

// A double as a decimal with a fixed number of decimals, taken from the value's decimal form
// with 15 significant digits (what every display shows) so that a typed 2.675 rounds as the
// decimal 2.675 and not as the binary 2.67499999...
struct FixedDecimal
{
    bool negative = false; // never set when all digits are zero
    QString integerDigits; // without leading zeros: "" for a value below 1
    QString fractionDigits; // exactly the requested number of decimals

    // "-12.50", "0.5", "3"; parses back to the nearest double.
    QString plainText() const;
};

// Only for finite values.
FixedDecimal toFixedDecimal(double value, int decimals, HalfRounding rounding);
