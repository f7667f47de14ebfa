#include "server/core/globalvariables.h"

#include "server/core/db/sqlrunner.h"

namespace GlobalVariables {

std::optional<QString> read(const QSqlDatabase &db, const QString &id, QString *error)
{
    auto query = runQuery(db, QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = ?"), {id}, error);
    if (!query || !query->next())
        return std::nullopt;
    return query->value(0).toString();
}

bool write(const QSqlDatabase &db, const QString &id, const QString &value, QString *error)
{
    auto existing = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM INITVAR WHERE ID = ?"),
                             {id}, error);
    if (!existing || !existing->next())
        return false;
    if (existing->value(0).toInt() > 0)
        return runStatement(db, QStringLiteral("UPDATE INITVAR SET VAL = ? WHERE ID = ?"),
                            {value, id}, error);
    return runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                        {id, value}, error);
}

} // namespace GlobalVariables
