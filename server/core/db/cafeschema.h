#pragma once

#include "server/core/db/sqldialect.h"
#include "server/core/db/tablekeys.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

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
    // One index per entry, on its columns in order, named TABLE_COLUMN or TABLE_COLUMN_COLUMN.
    QList<QStringList> indexes;
};

// Every table of the café layout with its columns in order.
const QList<CafeTable> &cafeLayout();

// The table of cafeLayout() named name, or nullptr.
const CafeTable *cafeTable(const QString &name);

// The column of table named name, or nullptr.
const CafeColumn *cafeColumn(const CafeTable &table, const QString &name);

// "NAME TYPE [NOT NULL] [DEFAULT n]" for column in the engine's types.
QString columnDefinition(SqlEngine engine, const CafeColumn &column);

// The name of the index of table on columns: "TABLE_COLUMN", "TABLE_COLUMN_COLUMN".
QString indexName(const CafeTable &table, const QStringList &columns);

// "CREATE INDEX TABLE_COLUMN ON TABLE (COLUMN)", for several columns "CREATE INDEX
// TABLE_COLUMN_COLUMN ON TABLE (COLUMN, COLUMN)".
QString createIndexStatement(const CafeTable &table, const QStringList &columns);
QString createIndexStatement(const CafeTable &table, const QString &column);

// "CREATE TABLE ..." for table in the engine's types.
QString createTableStatement(SqlEngine engine, const CafeTable &table);

// Creates every table and index of cafeLayout() in one transaction. False with *error set
// when any statement fails; then nothing is left created.
bool createCafeSchema(const QSqlDatabase &db, QString *error);

// Drops every table of cafeLayout() that exists, with its rows: taking back a creation that
// could not be finished.
void dropCafeSchema(const QSqlDatabase &db);

} // namespace kuv
