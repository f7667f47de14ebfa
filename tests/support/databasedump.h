#pragma once

// Whole-database views for tests that must see whether anything changed: the layout (tables,
// columns with their definitions, indexes) and a dump of every object and row.

#include "server/core/db/sqlrunner.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The rows of a query; a failing query fails the test.
inline QList<QSqlRecord> queryRecords(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &values = {})
{
    QString error;
    auto query = kuv::runQuery(db, sql, values);
    if (!succeeded(query, &error)) {
        ADD_FAILURE() << sql.toStdString() << ": " << error.toStdString();
        return {};
    }
    QList<QSqlRecord> rows;
    while (query->next())
        rows.append(query->record());
    return rows;
}

// Every row as "type:value|type:value|...", NULL for a null value.
inline QStringList queryRows(const QSqlDatabase &db, const QString &sql,
                             const QVariantList &values = {})
{
    QStringList rows;
    for (const QSqlRecord &record : queryRecords(db, sql, values)) {
        QStringList fields;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            fields.append(value.isNull() ? QStringLiteral("NULL")
                                         : QLatin1String(value.typeName()) + QLatin1Char(':')
                                  + value.toString());
        }
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
}

// The first column of every row, as text.
inline QStringList queryTexts(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &values = {})
{
    QStringList texts;
    for (const QSqlRecord &record : queryRecords(db, sql, values))
        texts.append(record.value(0).toString());
    return texts;
}

// Table (upper case) -> its columns as "NAME TYPE notnull default pk", sorted, and its
// indexes as "index NAME"; column order is left out, since added columns come last.
inline QMap<QString, QStringList> databaseLayout(const QSqlDatabase &db)
{
    QMap<QString, QStringList> layout;
    for (const QString &name :
         queryTexts(db,
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'sqlite_%'"))) {
        QStringList entries;
        for (const QString &column : queryRows(
                 db,
                 QStringLiteral("SELECT upper(name), upper(type), \"notnull\", dflt_value, pk "
                                "FROM pragma_table_info(?)"),
                 {name}))
            entries.append(column);
        for (const QString &index :
             queryTexts(db, QStringLiteral("SELECT name FROM pragma_index_list(?)"), {name}))
            entries.append(QStringLiteral("index ") + index);
        entries.sort();
        layout.insert(name.toUpper(), entries);
    }
    return layout;
}

// Every schema object's SQL and every row of every table, in a stable order.
inline QStringList databaseDump(const QSqlDatabase &db)
{
    QStringList dump = queryRows(db,
                                 QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                "ORDER BY type, name"));
    for (const QString &name :
         queryTexts(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        dump.append(QStringLiteral("table ") + name);
        // The name comes from the database's own catalogue.
        dump += queryRows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
    }
    return dump;
}
