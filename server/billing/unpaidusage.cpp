/*
 * Reads a station's unpaid usage records from the ACCOUNTING table and marks single records paid.
 * Both functions work on the caller's connection, so markPaid() joins a transaction already open
 * there, as the quick bill's settlement needs.
 */
#include "server/billing/unpaidusage.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/usagecharge.h"

namespace kuv {

namespace UnpaidUsageRecords {

std::optional<QList<UnpaidUsage>> read(const QSqlDatabase &cafe, const QString &stationNumber,
                                       QString *error)
{
    // The order by ID is also the order in which the quick bill adds up the amounts and lists them
    // on the receipt.
    auto query = runQuery(cafe,
                          QStringLiteral("SELECT ID, START, USEDMINS, PAUSEMIN, AMOUNT, PAID, "
                                         "RATEPERMINS, RATENOTE FROM ACCOUNTING WHERE PCNO = ? AND PAID = 0 "
                                         "AND MEMBERFLAG = 0 ORDER BY ID"),
                          {stationNumber});
    if (!succeeded(query, error))
        return std::nullopt;
    QList<UnpaidUsage> rows;
    while (query->next()) {
        UnpaidUsage row;
        row.id = query->value(0).toLongLong();
        row.start = fromDbDateTime(query->value(1));
        row.usedMins = query->value(2).toDouble();
        row.pauseMin = query->value(3).toDouble();
        // An amount outside the range of money is read as 0, and the record stays in the list.
        row.amount = Money::fromDouble(query->value(4).toDouble()).value_or(Money());
        row.paid = query->value(5).toInt() != 0;
        row.ratePerMinute = Money::fromDouble(query->value(6).toDouble()).value_or(Money());
        row.mixedRate = query->value(7).toString() == UsageCharge::MIXED;
        rows.append(row);
    }
    return rows;
}

bool markPaid(const QSqlDatabase &cafe, qint64 id, QString *error)
{
    return succeeded(runStatement(cafe, QStringLiteral("UPDATE ACCOUNTING SET PAID = 1 WHERE ID = ?"), {id}), error);
}

} // namespace UnpaidUsageRecords

} // namespace kuv
