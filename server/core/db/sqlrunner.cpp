#include "server/core/db/sqlrunner.h"

#include <QSqlError>

std::optional<QSqlQuery> runQuery(const QSqlDatabase &db, const QString &sql,
                                  const QVariantList &values, QString *error)
{
    QSqlQuery query(db);
    const auto fail = [&]() -> std::optional<QSqlQuery> {
        if (error)
            *error = query.lastError().text().trimmed();
        return std::nullopt;
    };
    // PostgreSQL prepares only queries and changes of rows, not CREATE, ALTER or SAVEPOINT:
    // a statement without values runs as it is.
    if (values.isEmpty())
        return query.exec(sql) ? std::optional<QSqlQuery>(std::move(query)) : fail();
    if (!query.prepare(sql))
        return fail();
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail();
    return query;
}

bool runStatement(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                  QString *error)
{
    return runQuery(db, sql, values, error).has_value();
}
