#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kuv {

// The few differences between the SQL engines that hold a café database (SQLite files,
// PostgreSQL through ODBC or QPSQL). Every other statement is written in SQL that both
// accept; a query that needs an engine-specific form asks here.

enum class SqlEngine { Sqlite, Postgres, Other };

SqlEngine engineOf(const QSqlDatabase &db);

// The column kinds of the café layout.
enum class ColumnType {
    Counter,  // auto-numbered integer key filled by the database
    Text,     // text of the engine's width
    Number,   // double-precision floating value
    Currency, // money, rounded to four decimals whenever written
    YesNo,    // 0 or 1
    DateTime, // text 'YYYY-MM-DD HH:MM:SS', local time
};

// The column type to write in CREATE TABLE / ALTER TABLE ADD COLUMN.
QString columnTypeName(SqlEngine engine, ColumnType type);

// Date and time as stored in the DateTime columns.
inline constexpr const char *DB_DATETIME_FORMAT = "yyyy-MM-dd HH:mm:ss";
QString toDbDateTime(const QDateTime &when);
// Null QDateTime for a null or unreadable value.
QDateTime fromDbDateTime(const QVariant &stored);

// An SQL expression giving the text the Jet STR() function writes for the number `expression`:
// the shortest decimal form with a leading blank for zero and positive numbers and the minus
// sign for negative ones, without a zero before the decimal point (" 25", " 2.5", "-3",
// " .5"); an empty text for NULL.
QString numberTextExpression(SqlEngine engine, const QString &expression);

// An SQL expression joining the given expressions into one text the way Jet's & does: a NULL
// part counts as an empty text instead of making the whole text NULL.
QString concatenationExpression(const QStringList &parts);

// Table and column tests compare names without regard to case: PostgreSQL folds unquoted
// names to lower case, and SQLite treats names that differ only in case as the same.
bool tableExists(const QSqlDatabase &db, const QString &table);
QStringList columnsOf(const QSqlDatabase &db, const QString &table);
bool columnExists(const QSqlDatabase &db, const QString &table, const QString &column);

} // namespace kuv
