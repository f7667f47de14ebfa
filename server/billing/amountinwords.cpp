/*
 * Spells a whole number by taking off the largest scale first, calling itself for how many of that
 * scale there are, then adding the tens and units that remain.
 */
#include "server/billing/amountinwords.h"

#include <array>

namespace kuv {

namespace {

const std::array<const char *, 19> UNITS = {
    "one ",      "two ",      "three ",     "four ",     "five ",
    "six ",      "seven ",    "eight ",     "nine ",     "ten ",
    "eleven ",   "twelve ",   "thirteen ",  "fourteen ", "fifteen ",
    "sixteen ",  "seventeen ", "eighteen ", "nineteen ",
};

// Tens digits 2 to 9.
const std::array<const char *, 8> TENS = {
    "twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety ",
};

struct Scale {
    int exponent;
    const char *last;     // nothing follows
    const char *followed; // more words follow
};

// Largest first, because each scale passes only its remainder on to the next; a smaller scale
// placed earlier would take in the larger ones.
const std::array<Scale, 4> SCALES = {{
    {12, "billion ", "billion, "},
    {6, "million ", "million, "},
    {3, "thousand ", "thousand, "},
    {2, "hundred ", "hundred and "},
}};

constexpr int LARGEST_EXPONENT = 24;

} // namespace

WholeAmount powerOfTen(int exponent)
{
    WholeAmount value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

QString AmountInWords(WholeAmount n)
{
    if (n == 0)
        return QStringLiteral("zero ");
    if (n > powerOfTen(LARGEST_EXPONENT))
        return QStringLiteral("Too big");

    QString words;
    for (const Scale &scale : SCALES) {
        const WholeAmount size = powerOfTen(scale.exponent);
        if (n < size)
            continue;
        const WholeAmount count = n / size;
        // The count is always smaller than n, so the recursion ends. 10^24 holds 10^12 billions
        // and reads "one billion billion ".
        words += AmountInWords(count);
        n -= count * size;
        words += QLatin1String(n == 0 ? scale.last : scale.followed);
    }
    // For 34, tens is 3 and picks TENS[1], "thirty ", leaving 4 for UNITS[3], "four "; 1 to 19
    // come straight from UNITS.
    if (n >= 20) {
        const WholeAmount tens = n / 10;
        words += QLatin1String(TENS[size_t(tens - 2)]);
        n -= tens * 10;
    }
    if (n > 0)
        words += QLatin1String(UNITS[size_t(n - 1)]);
    return words;
}

} // namespace kuv
