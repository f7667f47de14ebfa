#pragma once

#include <QString>

namespace kuv {

// The STATUS texts of a station: its last event, shown in the station grid. Only the
// acknowledgement of a finished usage decides anything by them.
namespace StationStatus {

inline const QString NEW = QStringLiteral("NEW");
inline const QString STARTED = QStringLiteral("STARTED");
inline const QString PAUSE = QStringLiteral("PAUSE");
inline const QString STOP = QStringLiteral("STOP");
inline const QString TIMES_UP = QStringLiteral("TIME'S UP");
inline const QString OPEN = QStringLiteral("OPEN");
// Set by the station table check on an empty status and on a usage it had to discard.
inline const QString BLANK = QStringLiteral(" ");
// The station's computer answered / did not answer a ping.
inline const QString ALIVE = QStringLiteral("ALIVE");
inline const QString DEAD = QStringLiteral("DEAD");

} // namespace StationStatus

} // namespace kuv
