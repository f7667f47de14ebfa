#include "server/stations/stationtablecheck.h"

#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/stationstatus.h"

#include <QStringList>

bool repairStationTable(const QSqlDatabase &cafe, QString *error)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // An advance payment only gains a value where it has none: it waits for the bill that
    // uses it, across a restart too.
    const QStringList zeroed{QStringLiteral("MEMBERFLAG"), QStringLiteral("RATEPERHOUR"),
                             QStringLiteral("SETMIN"), QStringLiteral("FREEMIN"),
                             QStringLiteral("PAUSEMIN"), QStringLiteral("ADVPAY")};
    for (const QString &column : zeroed) {
        const QString sql = QStringLiteral("UPDATE PC SET %1 = 0 WHERE %1 IS NULL").arg(column);
        if (!runStatement(cafe, sql, {}, error))
            return false;
    }
    if (!runStatement(cafe, QStringLiteral("UPDATE PC SET STATUS = ? WHERE STATUS = ?"),
                      {StationStatus::BLANK, QStringLiteral("")}, error))
        return false;
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    return true;
}

CheckAction checkAction(const PcRow &row)
{
    if (!row.inUse())
        return CheckAction::Leave;
    if (row.used > 0 && row.setMin > 0)
        return CheckAction::UpdateTime;
    if (row.setMin > 0 && row.setMin + row.freeMin != row.remain)
        return CheckAction::Discard;
    return CheckAction::Leave;
}
