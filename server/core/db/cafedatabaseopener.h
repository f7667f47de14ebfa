#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// The café database is a SQLite file or, for cafés that share members between branches, a
// database on a PostgreSQL server; DATABASENAME in var.ini says which. Every program that
// opens it goes through here, so both kinds open with the same settings.

// The registry value (under the server's key) that holds the password of a PostgreSQL café
// database; without it libpq looks in the .pgpass file.
inline const QString CAFE_DATABASE_PASSWORD_VALUE = QStringLiteral("CafeDatabasePassword");

// Opens a SQLite file or a PostgreSQL database at location, the latter with password (or,
// when it is empty, with the password of the .pgpass file).
QSqlDatabase openDatabaseAt(const QString &connectionName, const QString &location,
                            const QString &password, QString *error);

// Opens the café database at location: a file path as the locator gives it, or a PostgreSQL
// address. The registry store of programFolder gives the password of the latter. Returns an
// invalid connection with *error set when it cannot be opened.
QSqlDatabase openCafeDatabase(const QString &connectionName, const QString &location,
                              const QString &programFolder, QString *error);

} // namespace kuv
