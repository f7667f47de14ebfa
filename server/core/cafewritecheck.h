#pragma once

#include "server/core/startuperror.h"

#include <QSqlDatabase>

#include <optional>

namespace kuv {

// Whether the café database file, once open, can be written: a file that is read-only, or
// that another program keeps locked past the busy timeout, would otherwise let the server
// come up and fail at the first usage it records. Takes the write lock for a moment and
// gives it back at once, changing nothing. Only an SQLite file is checked; a database
// server answers for its own locks.
std::optional<StartupError> checkCafeWritable(const QSqlDatabase &cafe);

} // namespace kuv
