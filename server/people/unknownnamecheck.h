#pragma once

#include <QString>

namespace kuv {

// A login for a name nobody has costs the check of a password hash all the same, against a
// hash of nobody's password made at the programs' own cost: the time of a refusal tells
// nobody whether the name exists. Safe on any thread; run it where the real check would run.
void checkAgainstNobody(const QString &typedPassword);

} // namespace kuv
