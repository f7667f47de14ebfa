/*
 * Reads and writes the TICKETS rows of the café database. read() is the one place that turns rows
 * into records, and find() is built on it, while the updates address a ticket by its number alone.
 * Values are bound to placeholders, not joined into the SQL. Failures come back as an empty
 * optional or false, so callers can tell them from an empty result.
 */
#include "server/tickets/tickettable.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"

#include <QSqlQuery>

namespace kuv {

namespace TicketTable {

namespace {

// fromQuery() reads these by position and insert() binds its values in the same order, so a change
// here must be made in both, and in the number of placeholders.
constexpr const char *COLUMNS
    = "NUMBER, PIN, MINUTESLEFT, MINUTESSOLD, PRICE, SOLDAT, SOLDBY, EXPIRES, STATION";
const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");

TicketRecord fromQuery(const QSqlQuery &query)
{
    TicketRecord ticket;
    ticket.number = query.value(0).toString();
    ticket.pinHash = query.value(1).toString();
    ticket.minutesLeft = query.value(2).toDouble();
    ticket.minutesSold = query.value(3).toDouble();
    ticket.price = query.value(4).toDouble();
    ticket.soldAt = fromDbDateTime(query.value(5));
    ticket.soldBy = query.value(6).toString();
    // The date is stored as text. NULL or text in another form gives an invalid date, which the
    // record treats as no expiry. Trimming matters because the format must match the whole text.
    ticket.expires = QDate::fromString(query.value(7).toString().trimmed(), DATE_FORMAT);
    ticket.station = query.value(8).toString().trimmed();
    return ticket;
}

// Empty text becomes a typed NULL, so a missing expiry or station is stored as NULL, as endUsage()
// also leaves the station.
QVariant optionalText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

std::optional<QList<TicketRecord>> read(const QSqlDatabase &cafe, const QString &where,
                                        const QVariantList &values, QString *error)
{
    QString sql = QStringLiteral("SELECT %1 FROM TICKETS").arg(QLatin1String(COLUMNS));
    // The condition goes into the SQL as it stands, so it must be fixed text from the code, with
    // outside values passed as placeholders.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The number settles the order of tickets sold at the same moment, as those of one batch may
    // be.
    sql += QStringLiteral(" ORDER BY SOLDAT DESC, NUMBER");
    auto query = runQuery(cafe, sql, values);
    if (!succeeded(query, error))
        return std::nullopt;
    QList<TicketRecord> rows;
    while (query->next())
        rows.append(fromQuery(*query));
    return rows;
}

// The outer optional is empty when the read failed, the inner one when there is no such ticket;
// callers must test both, in that order.
std::optional<std::optional<TicketRecord>> find(const QSqlDatabase &cafe, const QString &number,
                                                QString *error)
{
    const auto rows = read(cafe, QStringLiteral("NUMBER = ?"), {number}, error);
    if (!rows)
        return std::nullopt;
    if (rows->isEmpty())
        return std::optional<TicketRecord>();
    return std::optional<TicketRecord>(rows->first());
}

std::optional<bool> holds(const QSqlDatabase &cafe, const QString &name, QString *error)
{
    // A café database the upgrade has not reached yet sells no tickets.
    if (!tableExists(cafe, QStringLiteral("TICKETS")))
        return false;
    auto query = runQuery(cafe, QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE NUMBER = ?"),
                          {name});
    // COUNT gives one row even when nothing matches, so having no row counts as a failure, not as
    // "no".
    if (!succeeded(query, error) || !query->next())
        return std::nullopt;
    return query->value(0).toLongLong() > 0;
}

bool insert(const QSqlDatabase &cafe, const TicketRecord &ticket, QString *error)
{
    return succeeded(runStatement(cafe,
                                  QStringLiteral("INSERT INTO TICKETS (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                      .arg(QLatin1String(COLUMNS)),
                                  {ticket.number, ticket.pinHash, ticket.minutesLeft, ticket.minutesSold,
                                   ticket.price, toDbDateTime(ticket.soldAt), ticket.soldBy,
                                   optionalText(ticket.expires.isValid() ? ticket.expires.toString(DATE_FORMAT)
                                                                         : QString()),
                                   optionalText(ticket.station)}), error);
}

// Sets the station whatever was there before; a caller that cares whether the ticket is free must
// look first.
bool markInUse(const QSqlDatabase &cafe, const QString &number, const QString &pcNo, QString *error)
{
    return succeeded(runStatement(cafe, QStringLiteral("UPDATE TICKETS SET STATION = ? WHERE NUMBER = ?"),
                                  {pcNo, number}), error);
}

// The database does the subtraction on its current value, and the same statement frees the ticket,
// so neither change can happen without the other: 60 minutes left and 45 used leave 15 and no
// station.
bool endUsage(const QSqlDatabase &cafe, const QString &number, double minutes, QString *error)
{
    return succeeded(runStatement(cafe,
                                  QStringLiteral("UPDATE TICKETS SET MINUTESLEFT = MINUTESLEFT - ?, "
                                                 "STATION = NULL WHERE NUMBER = ?"),
                                  {minutes, number}), error);
}

} // namespace TicketTable

} // namespace kuv
