#pragma once

#include <QString>
#include <QTextStream>

namespace kuv {

// kuv --station-key [--home DIR]: prints the café key for setting up the stations, making
// one first when the café has none (the server then signs from its next start). 0 on
// success, 1 when no key can be kept.
int printStationKey(const QString &programFolder, QTextStream &out, QTextStream &err);

} // namespace kuv
