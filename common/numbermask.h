#pragma once

#include <QString>

// The number masks of labels, grids and reports.
enum class NumberMask {
    Fixed2, // "###0.00": 1234.50, 0.50, -1234.50
    Fixed2NoLeadingZero, // "####.00": 1234.50, .50, .00
    Thousands2, // "#,##0.00": 1,234.50
    ThousandsWhole, // "#,##0": 1,235
    MoneyPhp, // "Php#,##0.00": Php1,234.50, -Php5.00 (the currency letters as set)
    MoneyPHP, // "PHP#,##0.00": PHP1,234.50, -PHP5.00 (the currency letters in capitals)
};

// The currency letters the two money masks put before an amount: the café's CURRENCY,
// "Php" until it is set (a blank text sets "Php" again). Program-wide; safe to read from
// any thread.
inline const QString DEFAULT_CURRENCY_LETTERS = QStringLiteral("Php");
void setCurrencyLetters(const QString &letters);
QString currencyLetters();

// Formats a value with a mask. The shown digits are rounded half away from zero (2.675
// shows "2.68", 0.125 shows "0.13", -0.125 shows "-0.13"), taken from the value's 15
// significant digit decimal form. A negative value starts with "-" before anything else,
// the currency letters included; a value that shows as zero never carries a "-".
// Digits and separators are always '0'-'9', ',' and '.', whatever the locale.
QString formatNumber(double value, NumberMask mask);
