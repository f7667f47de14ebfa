#pragma once

#include <QString>

namespace kuv {

// A number as a cell shows it while it is typed into, and as the pause minutes show: up to
// four decimals without trailing zeros ("3", "2.5", "-1", "0.3333"); "0" for NaN or an
// infinity.
QString plainNumber(double value);

} // namespace kuv
