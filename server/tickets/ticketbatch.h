#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kuv {

// What a batch of tickets is sold as.
struct TicketBatchTerms {
    int count = 0;
    qint64 minutes = 0;
    double price = 0; // of each ticket
    QDate expires;    // the last valid day; invalid for none
    QString soldBy;   // the administrator, "SYSTEM" from the command line
    QDateTime soldAt;
};

// A ticket as it is handed out: the only moment its PIN exists in clear.
struct IssuedTicket {
    QString number;
    QString pin;
    qint64 minutes = 0;
    QDate expires;
};

// The PCNO of a ticket sale's CASH row: the income reports list it under this reference.
QString ticketSaleReference(const QString &number);

// The most tickets one batch makes.
inline constexpr int MOST_TICKETS_IN_A_BATCH = 1000;

// Hands the tickets of a batch out (prints their sheet) before the batch is committed;
// false, with *error set, when it could not: nothing is sold then.
using TicketHandOut = std::function<bool(const QList<IssuedTicket> &tickets, QString *error)>;

// Makes and sells a batch: each ticket gets a new number (never one in TICKETS, nor a
// member's name in `account`, in any case) and a PIN, stored hashed, and its sale one CASH
// row. All of it is written in one transaction on the café database, committed only once
// `handOut` (when given) has taken the tickets, or nothing with *error set.
std::optional<QList<IssuedTicket>> makeTicketBatch(const QSqlDatabase &cafe,
                                                   const QSqlDatabase &account,
                                                   const TicketBatchTerms &terms, QString *error,
                                                   const TicketHandOut &handOut = {});

// The two halves of a batch around the PIN hashes, for a batch whose hashes are made on the
// hash workers (TicketBatchJob). drawTickets checks the terms and draws each ticket's number
// and PIN; storeTicketBatch writes and sells the tickets, `pinHashes` in their order, as
// makeTicketBatch does.
std::optional<QList<IssuedTicket>> drawTickets(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                               const TicketBatchTerms &terms, QString *error);
bool storeTicketBatch(const QSqlDatabase &cafe, const TicketBatchTerms &terms,
                      const QList<IssuedTicket> &tickets, const QStringList &pinHashes,
                      QString *error, const TicketHandOut &handOut = {});

} // namespace kuv
