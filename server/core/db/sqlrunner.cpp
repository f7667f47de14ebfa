#include "server/core/db/sqlrunner.h"

#include <QSqlError>

namespace kuv {

namespace {

Failure queryFailure(const QSqlQuery &query)
{
    return Failure{query.lastError().text().trimmed()};
}

} // namespace

Result<QSqlQuery> runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // PostgreSQL prepares only queries and changes of rows, not CREATE, ALTER or SAVEPOINT:
    // a statement without values runs as it is.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            return queryFailure(query);
        return query;
    }
    if (!query.prepare(sql))
        return queryFailure(query);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return queryFailure(query);
    return query;
}

Result<void> runStatement(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    const Result<QSqlQuery> query = runQuery(db, sql, values);
    if (!query)
        return failureOf(query);
    return {};
}

} // namespace kuv
