#pragma once

#include "server/stations/pcrow.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// What the operator must see of a station at a glance, apart from a call and its link.
enum class StationGlance {
    Free,
    InUse,
    EndingSoon, // in use with at most the café's ending-soon minutes left of a usage with an end
    TimesUp,    // the time ran out and the usage waits for its bill
    Paused,
};

// The global variable that says how near its end a usage is "ending soon", in minutes.
inline const QString ENDING_SOON_VARIABLE = QStringLiteral("ENDING_SOON_MINUTES");
inline constexpr double DEFAULT_ENDING_SOON_MINUTES = 5;

// ENDING_SOON_MINUTES as read now; a missing, empty or unreadable variable keeps the
// default, 0 turns the mark off.
double endingSoonMinutesOf(const QSqlDatabase &cafe);

// Whether the usage on `row` has an end and at most `endingSoonMinutes` (above 0) left.
bool endingSoon(const PcRow &row, double endingSoonMinutes);

StationGlance stationGlance(const PcRow &row, double endingSoonMinutes);

} // namespace kuv
