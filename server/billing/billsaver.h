#pragma once

#include "common/money.h"
#include "server/billing/othercharges.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

class InventoryPosting;

// One CASH row: the cash taken for one saved bill.
struct CashRecord {
    QString pcNo;
    QDateTime start; // when the bill was saved
    QString admin;
    Money total;
    Money cashReceived; // cash handed over now plus the advance payment
    Money change;       // change given (positive) or balance left unpaid (negative)
};

// Everything a save writes.
struct BillToSave {
    qint64 stationId = 0;      // the bill's station (PC key), whose advance it settles
    Money advance;             // the advance payment the bill counted
    QString member;            // the bill's member, for the journal header's name
    QList<qint64> usageIds;    // the usage records the bill shows
    QString transactionRef;    // the journal's reference of this save
    CashRecord cash;
    Money rounding;            // what the whole-number total added to the rows' amounts
};

// Writes one CASH row. The caller puts it into the transaction of the save it belongs to: a
// saved bill, or a quick bill together with its usage record.
bool writeCashRecord(const QSqlDatabase &cafe, const CashRecord &cash, QString *error = nullptr);

// Writes the rounding of a saved bill as a paid other charge "Rounding" of quantity 1, so
// the income reports show it as a line of its own: the usage and other income of a day add up
// to its cash. Nothing is written for a rounding of 0. Part of the save's transaction; never
// posted to the inventory.
bool writeRoundingRecord(const QSqlDatabase &cafe, const CashRecord &cash, const QString &member,
                         Money rounding, QString *error = nullptr);

// The reference of a save: "mmddyy" then "hhmmss" (24-hour), 12 digits: two saves in the same
// second share it.
QString transactionReference(const QDateTime &saveTime);

// Saves a bill in one transaction: the usage records marked paid, every unpaid charge of the
// station (read again, so charges added since the bill was opened are settled as well)
// marked paid and posted to the inventory journal, the CASH row written and the station's
// advance payment settled; or, when any
// step fails, nothing changed. Returns the settled charges; nothing with *error set on a
// failure. The inventory journal is written after the café side has committed: when the
// inventory does not take it the bill stays saved, and *error tells why.
std::optional<QList<OtherCharge>> saveBill(const QSqlDatabase &cafe, const BillToSave &bill,
                                           InventoryPosting &posting, QString *error = nullptr);

} // namespace kuv
