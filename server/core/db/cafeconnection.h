#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kuv {

struct PostgresAddress;

// Opening the connections to the café, account and inventory databases. Each function
// returns an open connection registered under connectionName, or an invalid QSqlDatabase
// (isValid() false) with *error set; a failed connection is removed again.

// How long a statement waits for another program's write lock on an SQLite file.
inline constexpr int SQLITE_BUSY_TIMEOUT_MS = 5000;

// Opens an existing SQLite database file; never creates a missing one. The connection
// runs in WAL mode with a busy timeout, so other programs may read and write the file.
QSqlDatabase openSqliteDatabase(const QString &connectionName, const QString &filePath,
                                QString *error);

// Creates a new SQLite database file, readable and writable by its owner only, and opens
// it like openSqliteDatabase. Fails when filePath already exists: nothing is overwritten.
QSqlDatabase createSqliteDatabase(const QString &connectionName, const QString &filePath,
                                  QString *error);

// Opens a database on a PostgreSQL server through Qt's driver. An empty password leaves it
// to libpq, which then looks in the .pgpass file (PGPASSFILE, else ~/.pgpass).
QSqlDatabase openPostgresDatabase(const QString &connectionName, const PostgresAddress &address,
                                  const QString &password, QString *error);

// Opens a unixODBC data source by name. Login and password reach the driver as quoted
// values, so their characters cannot add options of their own to the connection.
QSqlDatabase openOdbcDatabase(const QString &connectionName, const QString &dsn,
                              const QString &login, const QString &password, QString *error);

// Closes and unregisters a connection opened by the functions above. Every QSqlDatabase and
// QSqlQuery copy on it must be gone first.
void closeDatabase(const QString &connectionName);

// The form in which a login or password is handed to the ODBC driver manager: enclosed in
// braces, so ';' and '=' stay part of the value. Empty when the value cannot be carried
// (it holds '}' or a NUL character).
QString odbcQuotedValue(const QString &value);

} // namespace kuv
