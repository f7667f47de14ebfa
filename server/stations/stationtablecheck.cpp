/*
 * Repairs empty columns of the station table in one transaction, and judges from a row's minutes
 * what the check does with a station in use. The judgement writes nothing; acting on it is left to
 * the caller.
 */
#include "server/stations/stationtablecheck.h"

#include "server/core/db/sqltransaction.h"
#include "server/stations/pctable.h"
#include "server/stations/stationstatus.h"

#include <QStringList>

namespace kuv {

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
    const QLatin1String zeroed[] = {PcColumn::MEMBERFLAG, PcColumn::RATEPERHOUR, PcColumn::SETMIN,
                                    PcColumn::FREEMIN,    PcColumn::PAUSEMIN,    PcColumn::ADVPAY};
    for (const QLatin1String column : zeroed) {
        if (!succeeded(PcTable::zeroWhereEmpty(cafe, column), error))
            return false;
    }
    if (!succeeded(PcTable::replaceStatus(cafe, QStringLiteral(""), StationStatus::BLANK), error))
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
    // Must come before the sum test, which only fits a usage with no minutes counted. With SETMIN
    // 60, FREEMIN 10 and REMAIN 50, a row with 20 used is updated; with 0 used, 70 differs from 50
    // and it is discarded.
    if (row.used > 0 && row.setMin > 0)
        return CheckAction::UpdateTime;
    if (row.setMin > 0 && row.setMin + row.freeMin != row.remain)
        return CheckAction::Discard;
    return CheckAction::Leave;
}

} // namespace kuv
