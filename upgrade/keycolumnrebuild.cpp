/*
 * Rebuilds a SQLite table so that it gains the layout's counter column. addKeyColumn() first reads
 * what it needs from the old table: its columns, then the SQL of its indexes and triggers.
 * rebuildStatements() turns these into a list of statements that run in order and stop at the
 * first failure. No transaction is opened or rolled back here, so undoing a half-finished rebuild
 * is up to the caller.
 */
#include "upgrade/keycolumnrebuild.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/cafeschema.h"

#include <optional>

namespace kuvupgrade {

namespace {

// Names the new table until the old one is dropped; a table already called PC_UPGRADE_NEW, say,
// makes CREATE TABLE fail and the step with it.
const QString REBUILT_SUFFIX = QStringLiteral("_UPGRADE_NEW");

struct ExistingColumn {
    QString name;
    QString definition;
};

QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

// The columns of table as the database defines them.
std::optional<QList<ExistingColumn>> existingColumns(const QSqlDatabase &db, const QString &table,
                                                     QString *why)
{
    // notnull is quoted because NOTNULL is an SQLite operator. An unknown table gives no rows
    // rather than an error, so addKeyColumn() tests for an empty list.
    auto query = kuv::runQuery(
        db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)"),
        {table});
    if (!succeeded(query, why))
        return std::nullopt;
    QList<ExistingColumn> columns;
    while (query->next()) {
        const QString name = query->value(0).toString();
        QString definition = quotedName(name);
        if (!query->value(1).toString().isEmpty())
            definition += QLatin1Char(' ') + query->value(1).toString();
        if (query->value(2).toInt() != 0)
            definition += QLatin1String(" NOT NULL");
        // The default is SQL text already and goes in unquoted: X, INTEGER, not null, default 0
        // becomes "X" INTEGER NOT NULL DEFAULT 0.
        if (!query->value(3).isNull())
            definition += QLatin1String(" DEFAULT ") + query->value(3).toString();
        columns.append({name, definition});
    }
    return columns;
}

// The statements of the indexes and triggers that dropping table takes with it.
std::optional<QStringList> dependentObjects(const QSqlDatabase &db, const QString &table,
                                            QString *why)
{
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no SQL to run again, so they
    // are left out.
    auto query = kuv::runQuery(db,
                               QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', "
                                              "'trigger') AND UPPER(tbl_name) = ? "
                                              "AND sql IS NOT NULL"),
                               {table.toUpper()});
    if (!succeeded(query, why))
        return std::nullopt;
    QStringList statements;
    while (query->next())
        statements.append(query->value(0).toString());
    return statements;
}

bool inLayout(const kuv::CafeTable &layout, const QString &column)
{
    for (const kuv::CafeColumn &known : layout.columns) {
        if (known.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Layout columns come first, then the old table's extras. With a layout of K (the counter), A and
// B and an old table of A and X, the new table has K, A, B, X; only A and X are copied, so SQLite
// numbers K itself and B gets its default or NULL.
QStringList rebuildStatements(const kuv::CafeTable &layout, const QList<ExistingColumn> &existing,
                              const QStringList &dependents)
{
    const QString rebuilt = layout.name + REBUILT_SUFFIX;
    QStringList definitions;
    for (const kuv::CafeColumn &column : layout.columns)
        definitions.append(kuv::columnDefinition(kuv::SqlEngine::Sqlite, column));
    QStringList copied;
    for (const ExistingColumn &column : existing) {
        if (!inLayout(layout, column.name))
            definitions.append(column.definition);
        copied.append(quotedName(column.name));
    }
    const QString copiedList = copied.join(QLatin1String(", "));
    // The dependents come after the rename: their SQL names the table by its final name, and index
    // names are unique in a database, so they would clash while the old table stands.
    return QStringList{
               QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(rebuilt, definitions.join(QLatin1String(", "))),
               QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                   .arg(rebuilt, copiedList, layout.name),
               QStringLiteral("DROP TABLE %1").arg(layout.name),
               QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, layout.name),
           }
    + dependents;
}

} // namespace

QString keyColumnOf(const QString &table)
{
    const kuv::CafeTable *layout = kuv::cafeTable(table);
    if (!layout)
        return {};
    for (const kuv::CafeColumn &column : layout->columns) {
        if (column.type == kuv::ColumnType::Counter)
            return column.name;
    }
    return {};
}

StepOutcome addKeyColumn(const QSqlDatabase &db, const QString &table)
{
    const kuv::CafeTable *layout = kuv::cafeTable(table);
    Q_ASSERT(layout && !keyColumnOf(table).isEmpty());
    if (kuv::columnExists(db, table, keyColumnOf(table)))
        return StepOutcome::nothingToDo(QStringLiteral("column there already"));
    QString why;
    const auto existing = existingColumns(db, table, &why);
    if (!existing)
        return StepOutcome::failed(why);
    if (existing->isEmpty())
        return StepOutcome::failed(QStringLiteral("there is no table %1").arg(table));
    const auto dependents = dependentObjects(db, table, &why);
    if (!dependents)
        return StepOutcome::failed(why);
    for (const QString &statement : rebuildStatements(*layout, *existing, *dependents)) {
        if (!succeeded(kuv::runStatement(db, statement), &why))
            return StepOutcome::failed(QStringLiteral("%1: %2").arg(statement, why));
    }
    return StepOutcome::done(QStringLiteral("table rebuilt with the key column"));
}

} // namespace kuvupgrade
