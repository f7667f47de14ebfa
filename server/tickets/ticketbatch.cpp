/*
 * Makes and sells tickets in three steps: numbers and PINs are drawn, the PINs are hashed, and the
 * ticket rows are written together with their CASH rows in one transaction. makeTicketBatch runs
 * all three in a row on the calling thread; a caller that hashes elsewhere calls the outer two
 * itself and must keep the hashes in ticket order. Drawing only reads the databases, so a number
 * is not reserved until the batch is stored. Failures come back as false or as an empty optional.
 */
#include "server/tickets/ticketbatch.h"

#include "common/passwordhash.h"
#include "common/rounding.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/tickets/ticketcode.h"
#include "server/tickets/tickettable.h"

#include <QSet>

#include <algorithm>

namespace kuv {

namespace {

// Numbers are drawn from 31^8 choices; running out of tries means the random source fails.
constexpr int TRIES_PER_NUMBER = 20;

// Returns false in every case, so a caller can report and leave in one statement. `error` may be
// null; the reason is dropped then.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Whether `number` is taken: by a ticket, by a member's name in any case, or by this batch.
std::optional<bool> numberTaken(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                const QString &number, const QSet<QString> &batch, QString *error)
{
    // Numbers drawn earlier in this batch are not in TICKETS yet, so only this set knows them. It
    // also spares both queries.
    if (batch.contains(number))
        return true;
    auto tickets = runQuery(cafe, QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE NUMBER = ?"),
                            {number});
    // An empty optional means "not known", which is not the same as free: the caller has to give
    // up instead of using the number.
    if (!succeeded(tickets, error) || !tickets->next())
        return std::nullopt;
    if (tickets->value(0).toLongLong() > 0)
        return true;
    // Only the stored name is put in capitals, because a drawn number consists of digits and
    // capital letters already.
    auto members = runQuery(account,
                            QStringLiteral("SELECT COUNT(*) FROM MEMBERS WHERE UPPER(TRIM(USERNAME)) = ?"),
                            {number});
    if (!succeeded(members, error) || !members->next())
        return std::nullopt;
    return members->value(0).toLongLong() > 0;
}

// Only a taken number leads to another try. A database error ends the search at once, while an
// empty draw leaves the loop and gets the same message as 20 taken numbers.
std::optional<QString> newNumber(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                 const QSet<QString> &batch, QString *error)
{
    for (int i = 0; i < TRIES_PER_NUMBER; ++i) {
        const QString number = TicketCode::random(TicketCode::NUMBER_LENGTH);
        if (number.isEmpty())
            break;
        const std::optional<bool> taken = numberTaken(cafe, account, number, batch, error);
        if (!taken)
            return std::nullopt;
        if (!*taken)
            return number;
    }
    fail(error, QStringLiteral("no free ticket number could be drawn"));
    return std::nullopt;
}

bool writeSale(const QSqlDatabase &cafe, const TicketBatchTerms &terms, const QString &number,
               QString *error)
{
    // Rounded the same way as the price in the ticket's own record, so the two rows agree. The
    // sale counts as paid exactly: the amount received equals the total and the change is 0.
    const double price = roundCurrency(terms.price);
    return succeeded(runStatement(cafe,
                                  QStringLiteral("INSERT INTO CASH (PCNO, START, ADMIN, TOTALAMT, CASHRECV, "
                                                 "CHANGE) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {ticketSaleReference(number), toDbDateTime(terms.soldAt), terms.soldBy,
                                   price, price, 0.0}), error);
}

} // namespace

QString ticketSaleReference(const QString &number)
{
    // The number 7KQ2MWXR gives "TICKET 7KQ2MWXR".
    return QStringLiteral("TICKET ") + number;
}

std::optional<QList<IssuedTicket>> drawTickets(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                               const TicketBatchTerms &terms, QString *error)
{
    // The terms are refused before any number is drawn: 0 or 1001 tickets, 0 minutes or a price of
    // -1 fail here, while a price of 0 is allowed.
    if (terms.count < 1 || terms.count > MOST_TICKETS_IN_A_BATCH || terms.minutes < 1
        || terms.price < 0) {
        fail(error, QStringLiteral("a batch is 1 to %1 tickets of at least one minute at a "
                                   "price not below 0")
                        .arg(MOST_TICKETS_IN_A_BATCH));
        return std::nullopt;
    }
    QList<IssuedTicket> tickets;
    QSet<QString> batch;
    for (int i = 0; i < terms.count; ++i) {
        const std::optional<QString> number = newNumber(cafe, account, batch, error);
        if (!number)
            return std::nullopt;
        const QString pin = TicketCode::random(TicketCode::PIN_LENGTH);
        if (pin.isEmpty()) {
            fail(error, QStringLiteral("a ticket PIN could not be made"));
            return std::nullopt;
        }
        // Must happen before the next draw, or the same number could be given out twice within the
        // batch.
        batch.insert(*number);
        tickets.append(IssuedTicket{*number, pin, terms.minutes, terms.expires});
    }
    return tickets;
}

// The PINs are hashed before the transaction begins, so the database is held only for
// the writes.
bool storeTicketBatch(const QSqlDatabase &cafe, const TicketBatchTerms &terms,
                      const QList<IssuedTicket> &tickets, const QStringList &pinHashes,
                      QString *error, const TicketHandOut &handOut)
{
    // Tickets and hashes are paired by index below, so their counts must match. An empty hash
    // stands for a failed one, and a single one refuses the whole batch before the transaction
    // begins.
    if (pinHashes.size() != tickets.size()
        || std::any_of(pinHashes.cbegin(), pinHashes.cend(), [](const QString &hash) { return hash.isEmpty(); }))
        return fail(error, QStringLiteral("a ticket PIN could not be made"));
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return fail(error, transaction.error());
    // Minutes, price and expiry are taken from the terms and not from the tickets, so `terms` must
    // be the ones the tickets were drawn with. Three tickets give three ticket records and three
    // CASH rows.
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        const TicketRecord record{tickets.at(i).number, pinHashes.at(i), double(terms.minutes),
                                  double(terms.minutes), roundCurrency(terms.price), terms.soldAt,
                                  terms.soldBy, terms.expires, QString()};
        if (!TicketTable::insert(cafe, record, error) || !writeSale(cafe, terms, record.number, error))
            return false;
    }
    // Called after all rows were accepted and before the commit, so a failed hand-out leaves
    // without committing. The reverse can still happen: when the commit itself fails, the tickets
    // have been handed out already.
    if (handOut && !handOut(tickets, error))
        return false;
    if (!transaction.commit())
        return fail(error, transaction.error());
    return true;
}

std::optional<QList<IssuedTicket>> makeTicketBatch(const QSqlDatabase &cafe,
                                                   const QSqlDatabase &account,
                                                   const TicketBatchTerms &terms, QString *error,
                                                   const TicketHandOut &handOut)
{
    const std::optional<QList<IssuedTicket>> tickets = drawTickets(cafe, account, terms, error);
    if (!tickets)
        return std::nullopt;
    QStringList hashes;
    // Hashing is slow on purpose and runs one PIN after the other here, so a large batch holds the
    // calling thread for a long time; TicketBatchJob is the way round that.
    for (const IssuedTicket &ticket : *tickets)
        hashes.append(hashPassword(ticket.pin));
    if (!storeTicketBatch(cafe, terms, *tickets, hashes, error, handOut))
        return std::nullopt;
    return tickets;
}

} // namespace kuv
