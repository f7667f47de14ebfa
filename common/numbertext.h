#pragma once

#include <QString>

#include <optional>

// A number typed into a box or a grid cell: the whole text, blanks around it aside, must be
// a number ("60", "-2.5", "1e3"); an empty text counts as 0. Nothing for any other text
// ("one hour", "12 min", "abc"), so a mistyped amount is refused instead of being read as 0.
std::optional<double> numberFromText(const QString &text);

// What the operator is told when `typed` is not a number: what was typed and what the box
// expects, e.g. notANumberMessage("one hour", "Timeleft : takes minutes as a number, like 60.").
QString notANumberMessage(const QString &typed, const QString &expected);

// Minutes as the log, the grids and the boxes show them: whole numbers without decimals,
// others with theirs (60 -> "60", 2.08 -> "2.08").
QString minutesText(double minutes);

// Minutes as the station grid's columns show them, to one decimal, halves away from zero:
// 12.35 -> "12.4", 60 -> "60.0", -0.04 -> "0.0"; a value that is no number shows "0.0".
QString minutesToOneDecimal(double minutes);

// The digits of text[from, from + count) as a number; -1 when one is not a digit. How a
// stored date and time is read field by field: the general format parser asks the time
// zone several times per value, and a page or a tick reads hundreds of them.
int digitsAt(const QString &text, qsizetype from, qsizetype count);
