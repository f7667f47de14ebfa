#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace kuvupgrade {

// The copy of the café database that the upgrade takes before it changes anything.

inline constexpr int BACKUP_NAME_ATTEMPTS = 100;

// "<database file>.bak-YYYYMMDD-HHMMSS" beside the database; "-1", "-2", ... are added when
// a copy of that second exists already, so no copy is ever overwritten.
QString backupBaseName(const QString &databasePath, const QDateTime &when);

// Writes a complete copy of the open SQLite database db (rows still in its write-ahead log
// included) to a new file named as above, readable by its owner only. Must run outside a
// transaction. Returns the copy's path, or "" with *error set; a failed copy is removed.
QString backupDatabase(const QSqlDatabase &db, const QString &databasePath, const QDateTime &when,
                       QString *error);

} // namespace kuvupgrade
