#pragma once

#include "server/core/db/sqldialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The table layout of the current café database, and its creation on an empty database.

struct CafeColumn
{
    QString name;
    ColumnType type;
    std::optional<double> defaultValue = std::nullopt; // every default of the layout is a number
    bool notNull = false;
};

struct CafeTable
{
    QString name;
    QList<CafeColumn> columns;
    QStringList indexedColumns; // one index per column, named TABLE_COLUMN
};

// Name of the PC table's key: PC rows have no key of their own, and PostgreSQL has no
// rowid, so rows are told apart by this column. Nothing shown to a person reads it.
inline constexpr const char *PC_KEY_COLUMN = "PCID";

// Name of the BILLOTHERS table's key, for the same reason: a charge is edited, deleted and
// marked paid by it. Nothing shown to a person reads it.
inline constexpr const char *BILLOTHERS_KEY_COLUMN = "BILLOTHERSID";

// Every table of the café layout with its columns in order.
const QList<CafeTable> &cafeLayout();

// The table of cafeLayout() named name, or nullptr.
const CafeTable *cafeTable(const QString &name);

// The column of table named name, or nullptr.
const CafeColumn *cafeColumn(const CafeTable &table, const QString &name);

// "NAME TYPE [NOT NULL] [DEFAULT n]" for column in the engine's types.
QString columnDefinition(SqlEngine engine, const CafeColumn &column);

// "CREATE INDEX TABLE_COLUMN ON TABLE (COLUMN)".
QString createIndexStatement(const CafeTable &table, const QString &column);

// "CREATE TABLE ..." for table in the engine's types.
QString createTableStatement(SqlEngine engine, const CafeTable &table);

// Creates every table and index of cafeLayout() in one transaction. False with *error set
// when any statement fails; then nothing is left created.
bool createCafeSchema(const QSqlDatabase &db, QString *error);

// Drops every table of cafeLayout() that exists, with its rows: taking back a creation that
// could not be finished.
void dropCafeSchema(const QSqlDatabase &db);
