#pragma once

#include "common/money.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// An other charge: something besides computer time sold to a station's customer (printing,
// a drink), one BILLOTHERS row, unpaid until the station's bill is saved.
struct OtherCharge {
    qint64 key = 0; // BILLOTHERSID, never shown
    QString pcNo;
    QString admin;
    QString member;
    QString description;
    double qty = 0;
    Money unitPrice;
    Money amount;
    double start = 0; // when it was added, as a date serial number
    bool paid = false;
};

namespace OtherCharges {

// The activity log's line for a charge added or priced, whichever door it came in by:
// "Other charge -> PC01 Coffee 2 x 15.00 = 30.00".
QString logLine(const OtherCharge &charge);

// The station's unpaid charges in the order they were added. Nothing with *error set when
// the table cannot be read.
std::optional<QList<OtherCharge>> readOpen(const QSqlDatabase &cafe, const QString &stationNumber,
                                           QString *error = nullptr);

// Adds the charge as a new row; its quantity is left to the column's default.
bool add(const QSqlDatabase &cafe, const OtherCharge &charge, QString *error = nullptr);

// Writes the charge's description, quantity, unit price and amount.
bool update(const QSqlDatabase &cafe, const OtherCharge &charge, QString *error = nullptr);

bool remove(const QSqlDatabase &cafe, qint64 key, QString *error = nullptr);

bool markPaid(const QSqlDatabase &cafe, qint64 key, QString *error = nullptr);

} // namespace OtherCharges

} // namespace kuv
