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
