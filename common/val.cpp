/*
 * Finds how far a number reaches from the start of a text, then lets Qt convert just that piece.
 * The helpers each take a position and return the one after what they could skip, or the same
 * position when nothing fits, so Val() chains them: blanks, sign, digits, fraction, exponent.
 */
#include "common/val.h"

#include <cmath>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipDigits(const QString &text, qsizetype i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

qsizetype skipSign(const QString &text, qsizetype i)
{
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    return i;
}

// The end of a well-formed exponent starting at i ("e", "E", optional sign, digits), or i.
qsizetype exponentEnd(const QString &text, qsizetype i)
{
    if (i >= text.size() || (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E')))
        return i;
    const qsizetype digitsStart = skipSign(text, i + 1);
    const qsizetype end = skipDigits(text, digitsStart);
    // Without digits the start is returned, which leaves the "e" and any sign out of the number.
    return end > digitsStart ? end : i;
}

} // namespace

double Val(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    qsizetype i = skipSign(text, start);
    const qsizetype integerStart = i;
    i = skipDigits(text, i);
    bool anyDigit = i > integerStart;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const qsizetype fractionStart = i + 1;
        const qsizetype fractionEnd = skipDigits(text, fractionStart);
        // Digits on either side of the point will do: ".5" is a number, while "." and "-." are not
        // and give 0.
        anyDigit = anyDigit || fractionEnd > fractionStart;
        i = fractionEnd;
    }
    if (!anyDigit)
        return 0.0;
    i = exponentEnd(text, i);

    bool ok = false;
    // For "2.5E-2kg" the end moves to 1, 3 and then 6, so "2.5E-2" is converted and gives 0.025.
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}
