#include "server/stations/pctable.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/clearstation.h"
#include "server/stations/stationstatus.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString SELECT_ROWS = QStringLiteral(
    "SELECT PCID, PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR, "
    "MEMBERFLAG, ADVPAY, FREEMIN, PAUSEMIN, PAUSEDT, PAUSES FROM PC");

// Column positions of SELECT_ROWS.
enum Position {
    ID, PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR, MEMBERFLAG,
    ADVPAY, FREEMIN, PAUSEMIN, PAUSEDT, PAUSES
};

PcRow rowAt(const QSqlQuery &query)
{
    PcRow row;
    row.id = query.value(ID).toLongLong();
    row.pcNo = query.value(PCNO).toString();
    row.ip = query.value(IP).toString();
    row.start = fromDbDateTime(query.value(START));
    row.setMin = query.value(SETMIN).toDouble();
    row.used = query.value(USED).toDouble();
    row.remain = query.value(REMAIN).toDouble();
    row.member = query.value(MEMBER).toString();
    row.status = query.value(STATUS).toString();
    row.ratePerHour = query.value(RATEPERHOUR).toDouble();
    row.memberFlag = query.value(MEMBERFLAG).toDouble();
    row.advPay = query.value(ADVPAY).toDouble();
    row.freeMin = query.value(FREEMIN).toDouble();
    row.pauseMin = query.value(PAUSEMIN).toDouble();
    row.pausedAt = fromDbDateTime(query.value(PAUSEDT));
    row.pauses = query.value(PAUSES).toString();
    row.billFiguresMissing = query.isNull(USED) || query.isNull(PAUSEMIN);
    return row;
}

QString orderBy(PcOrder order)
{
    // The key keeps rows with equal addresses or numbers in a stable order.
    return order == PcOrder::ByIp ? QStringLiteral(" ORDER BY IP, PCID")
                                  : QStringLiteral(" ORDER BY PCNO, PCID");
}

std::optional<qint64> findPlaceholder(const QSqlDatabase &db, QString *error)
{
    auto query = runQuery(db, QStringLiteral("SELECT PCID FROM PC WHERE TRIM(PCNO) = ? ORDER BY PCNO, PCID"),
                          {PcTable::PLACEHOLDER_PCNO}, error);
    if (!query)
        return std::nullopt;
    return query->next() ? query->value(0).toLongLong() : 0;
}

} // namespace

namespace PcTable {

std::optional<PcRow> read(const QSqlDatabase &db, qint64 id, QString *error)
{
    auto query = runQuery(db, SELECT_ROWS + QStringLiteral(" WHERE PCID = ?"), {id}, error);
    if (!query || !query->next())
        return std::nullopt;
    return rowAt(*query);
}

std::optional<QList<PcRow>> readByIp(const QSqlDatabase &db, const QString &ip, QString *error)
{
    // TRIM removes spaces only, on every engine, as trimSpaces does.
    auto query = runQuery(db, SELECT_ROWS + QStringLiteral(" WHERE TRIM(IP) = ?") + orderBy(PcOrder::ByIp),
                          {ip}, error);
    if (!query)
        return std::nullopt;
    QList<PcRow> rows;
    while (query->next())
        rows.append(rowAt(*query));
    return rows;
}

std::optional<QList<PcRow>> readAll(const QSqlDatabase &db, PcOrder order, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(SELECT_ROWS + orderBy(order))) {
        if (error)
            *error = query.lastError().text().trimmed();
        return std::nullopt;
    }
    QList<PcRow> rows;
    while (query.next())
        rows.append(rowAt(query));
    return rows;
}

std::optional<PcRow> findByPcNo(const QList<PcRow> &rows, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const PcRow &row : rows) {
        if (row.pcNo.trimmed() == wanted)
            return row;
    }
    return std::nullopt;
}

bool update(const QSqlDatabase &db, qint64 id, const PcFields &fields, QString *error)
{
    if (fields.isEmpty())
        return true;
    QStringList assignments;
    QVariantList values;
    for (const PcField &field : fields) {
        assignments.append(field.column + QLatin1String(" = ?"));
        values.append(field.value);
    }
    values.append(id);
    const QString sql = QStringLiteral("UPDATE PC SET ") + assignments.join(QLatin1String(", "))
                        + QStringLiteral(" WHERE PCID = ?");
    return runStatement(db, sql, values, error);
}

std::optional<qint64> addPlaceholder(const QSqlDatabase &db, QString *error)
{
    const std::optional<qint64> existing = findPlaceholder(db, error);
    if (!existing || *existing != 0)
        return existing;
    SqlTransaction transaction(db);
    if (!runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP) VALUES (?, ?)"),
                      {PLACEHOLDER_PCNO, PLACEHOLDER_IP}, error))
        return std::nullopt;
    const std::optional<qint64> added = findPlaceholder(db, error);
    if (!added || !ClearStation(db, *added, StationStatus::NEW, error))
        return std::nullopt;
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return std::nullopt;
    }
    return added;
}

} // namespace PcTable
