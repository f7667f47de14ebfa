#include "common/numbermask.h"

#include "common/fixeddecimal.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace {

// Reports are laid out on workers while the main thread may set the letters.
QMutex &lettersLock()
{
    static QMutex lock;
    return lock;
}

QString &letters()
{
    static QString held = DEFAULT_CURRENCY_LETTERS;
    return held;
}

struct MaskForm
{
    int decimals;
    bool thousands;
    bool leadingZero;
    QString prefix;
};

MaskForm formOf(NumberMask mask)
{
    switch (mask) {
    case NumberMask::Fixed2:
        return { 2, false, true, {} };
    case NumberMask::Fixed2NoLeadingZero:
        return { 2, false, false, {} };
    case NumberMask::Thousands2:
        return { 2, true, true, {} };
    case NumberMask::ThousandsWhole:
        return { 0, true, true, {} };
    case NumberMask::MoneyPhp:
        return { 2, true, true, currencyLetters() };
    case NumberMask::MoneyPHP:
        return { 2, true, true, currencyLetters().toUpper() };
    }
    return { 2, false, true, {} };
}

QString withThousands(const QString &digits)
{
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Sets a comma where the digits left are a multiple of three: 1234567 gets one with 6 and
        // one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

void setCurrencyLetters(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QMutexLocker locked(&lettersLock());
    letters() = trimmed.isEmpty() ? DEFAULT_CURRENCY_LETTERS : trimmed;
}

QString currencyLetters()
{
    const QMutexLocker locked(&lettersLock());
    return letters();
}

QString formatNumber(double value, NumberMask mask)
{
    const MaskForm form = formOf(mask);
    if (!std::isfinite(value))
        value = 0.0; // nothing sensible to show; never print "inf" in an amount
    const FixedDecimal d = toFixedDecimal(value, form.decimals, HalfRounding::AwayFromZero);

    QString integer = d.integerDigits;
    // Without a leading zero, 0.5 shows as ".50".
    if (integer.isEmpty() && form.leadingZero)
        integer = QStringLiteral("0");
    if (form.thousands)
        integer = withThousands(integer);

    // The sign goes before the prefix: -1234.5 as MoneyPhp gives "-Php1,234.50".
    QString text = d.negative ? QStringLiteral("-") : QString();
    text += form.prefix + integer;
    if (form.decimals > 0)
        text += QLatin1Char('.') + d.fractionDigits;
    return text;
}
