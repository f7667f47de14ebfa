#include "common/numbertext.h"

#include "common/fixeddecimal.h"

#include <QLocale>

#include <cmath>

std::optional<double> numberFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // "1,000" is refused rather than read as 1000 or 1: the box cannot tell which was meant.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString notANumberMessage(const QString &typed, const QString &expected)
{
    return QStringLiteral("\"%1\" is not a number. %2").arg(typed.trimmed(), expected);
}

QString minutesText(double minutes)
{
    return QString::number(minutes, 'g', 15);
}

QString minutesToOneDecimal(double minutes)
{
    const FixedDecimal d =
        toFixedDecimal(std::isfinite(minutes) ? minutes : 0.0, 1, HalfRounding::AwayFromZero);
    const QString whole = d.integerDigits.isEmpty() ? QStringLiteral("0") : d.integerDigits;
    return (d.negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + d.fractionDigits;
}

int digitsAt(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        // from + count must not pass the end of the text, because at() does no clipping.
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // "45" gives 4, then 4 * 10 + 5 = 45.
        value = value * 10 + (c - u'0');
    }
    return value;
}
