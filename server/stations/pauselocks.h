#pragma once

#include <QSqlDatabase>

namespace kuv {

// Whether a paused usage locks its station (global variable PAUSE_LOCKS_STATION 1), or
// only stops its bill while the station stays as it is.
enum class PauseLocks { No, Yes };

// The global variable PAUSE_LOCKS_STATION as read now: Yes only for "1".
PauseLocks pauseLocksOf(const QSqlDatabase &cafe);

} // namespace kuv
