#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kuv {

// One TICKETS row of the café database: a prepaid ticket.
struct TicketRecord {
    QString number;
    QString pinHash; // the PIN as a password hash, never the PIN itself
    double minutesLeft = 0;
    double minutesSold = 0;
    double price = 0;
    QDateTime soldAt;
    QString soldBy;
    QDate expires;   // the last day it is valid; invalid for none
    QString station; // PCNO of the station it is in use on; empty while free

    bool inUse() const { return !station.isEmpty(); }
    bool expiredOn(const QDate &today) const { return expires.isValid() && today > expires; }
};

namespace TicketTable {

// The rows matching `where` ('?' placeholders for `values`, empty for every row), newest
// sale first. Nothing with *error set when TICKETS cannot be read.
std::optional<QList<TicketRecord>> read(const QSqlDatabase &cafe, const QString &where,
                                        const QVariantList &values, QString *error);

// The ticket numbered `number` (as stored), if there is one; nothing with *error set when
// TICKETS cannot be read.
std::optional<std::optional<TicketRecord>> find(const QSqlDatabase &cafe, const QString &number,
                                                QString *error);

bool insert(const QSqlDatabase &cafe, const TicketRecord &ticket, QString *error);

// Whether `name` (a usage's MEMBER) is a ticket's number (never, without TICKETS); nothing
// with *error set when TICKETS cannot be read.
std::optional<bool> holds(const QSqlDatabase &cafe, const QString &name, QString *error);

// The ticket is in use on the station `pcNo`.
bool markInUse(const QSqlDatabase &cafe, const QString &number, const QString &pcNo,
               QString *error);

// The end of a ticket's usage: `minutes` come off it and it is free again. A name that is
// no ticket changes nothing.
bool endUsage(const QSqlDatabase &cafe, const QString &number, double minutes, QString *error);

} // namespace TicketTable

} // namespace kuv
