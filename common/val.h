#pragma once

#include <QString>

// Reads the number at the start of a text, the way amounts typed into boxes and shown in
// labels are read back: leading blanks (spaces, tabs, line breaks) are skipped, then an
// optional sign, digits, an optional '.' with decimals and an optional exponent ("1e3",
// "2.5E-2") are taken up to the first character that cannot continue the number.
// An exponent letter without digits after it ends the number ("1e" gives 1).
// An empty or non-numeric text gives 0 ("12.50" gives 12.5, "1,000" gives 1), and so does a
// number too large for a double, so no infinity ever reaches an amount.
double Val(const QString &text);
