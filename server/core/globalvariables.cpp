#include "server/core/globalvariables.h"

#include "server/core/db/sqlrunner.h"

namespace kuv {

namespace GlobalVariables {

std::optional<QString> read(const QSqlDatabase &db, const QString &id, QString *error)
{
    auto query = runQuery(db, QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = ?"), {id});
    if (!succeeded(query, error) || !query->next())
        return std::nullopt;
    return query->value(0).toString();
}

bool write(const QSqlDatabase &db, const QString &id, const QString &value, QString *error)
{
    auto existing = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM INITVAR WHERE ID = ?"),
                             {id});
    if (!succeeded(existing, error) || !existing->next())
        return false;
    if (existing->value(0).toInt() > 0)
        return succeeded(runStatement(db, QStringLiteral("UPDATE INITVAR SET VAL = ? WHERE ID = ?"),
                                      {value, id}), error);
    return succeeded(runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                  {id, value}), error);
}

} // namespace GlobalVariables

} // namespace kuv
