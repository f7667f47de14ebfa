/*
 * Turns an open bill into a paid one within a single transaction on the café database. The usage
 * records and open charges are marked paid first, then come the CASH row, the rounding charge and
 * the advance payment, and the commit is last. The posting object is handed the charges along the
 * way, but is told to publish only after the commit, or to discard them when a step fails.
 */
#include "server/billing/billsaver.h"

#include "server/billing/advancepayment.h"
#include "server/billing/billarithmetic.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/unpaidusage.h"
#include "server/core/dateserial.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"

namespace kuv {

namespace {

// Stops at the first record that cannot be marked. The ones before it are undone only by the
// caller's transaction, so this must run inside one. An empty list succeeds.
bool markUsagePaid(const QSqlDatabase &cafe, const QList<qint64> &ids, QString *error)
{
    for (qint64 id : ids) {
        if (!UnpaidUsageRecords::markPaid(cafe, id, error))
            return false;
    }
    return true;
}

// Marks the station's open charges paid and posts them; returns them as settled.
std::optional<QList<OtherCharge>> settleCharges(const QSqlDatabase &cafe, const BillToSave &bill,
                                                InventoryPosting &posting, QString *error)
{
    std::optional<QList<OtherCharge>> charges = OtherCharges::readOpen(cafe, bill.cash.pcNo, error);
    if (!charges)
        return std::nullopt;
    // Adds up the amounts for the journal header. A sum outside the range of Money fails the whole
    // save, including the charges already marked in this loop.
    Money othersSum;
    for (OtherCharge &charge : *charges) {
        const std::optional<Money> sum = othersSum.plus(charge.amount);
        if (!sum) {
            *error = Money::OUT_OF_RANGE_MESSAGE;
            return std::nullopt;
        }
        othersSum = *sum;
        if (!OtherCharges::markPaid(cafe, charge.key, error)
            || !posting.postChargeLine(charge, bill.transactionRef, bill.cash.start, error))
            return std::nullopt;
        // The charge was read while still open, so the copy handed back to the caller is brought
        // in line with the database.
        charge.paid = true;
    }
    // Without charges no header is posted, and InventoryJournal then has no complete entry to
    // queue. The name is the station directly followed by the member: "PC01" and "Ana" give
    // "PC01Ana".
    if (!charges->isEmpty()
        && !posting.postJournalHeader(othersSum, bill.cash.pcNo + bill.member, bill.transactionRef,
                                      bill.cash.start, error))
        return std::nullopt;
    return charges;
}

} // namespace

bool writeCashRecord(const QSqlDatabase &cafe, const CashRecord &cash, QString *error)
{
    return succeeded(runStatement(cafe,
                                  QStringLiteral("INSERT INTO CASH (PCNO, START, ADMIN, TOTALAMT, CASHRECV, "
                                                 "CHANGE) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {cash.pcNo, toDbDateTime(cash.start), cash.admin, cash.total.toDouble(),
                                   cash.cashReceived.toDouble(), cash.change.toDouble()}), error);
}

bool writeRoundingRecord(const QSqlDatabase &cafe, const CashRecord &cash, const QString &member,
                         Money rounding, QString *error)
{
    if (rounding == Money())
        return true;
    OtherCharge line;
    line.pcNo = cash.pcNo;
    line.admin = cash.admin;
    line.member = member;
    line.description = BillArithmetic::ROUNDING_LINE;
    line.qty = 1;
    line.unitPrice = rounding;
    line.amount = rounding;
    line.start = toDateSerial(cash.start);
    // Paid from the start, so the row is not one of the station's open charges that a later save
    // would settle.
    line.paid = true;
    return OtherCharges::add(cafe, line, error);
}

QString transactionReference(const QDateTime &saveTime)
{
    // In Qt's format MM is the month and mm the minutes: 5 March 2024, 14:07:09 gives
    // "030524140709".
    return saveTime.toString(QStringLiteral("MMddyyHHmmss"));
}

std::optional<QList<OtherCharge>> saveBill(const QSqlDatabase &cafe, const BillToSave &bill,
                                           InventoryPosting &posting, QString *error)
{
    QString why;
    SqlTransaction transaction(cafe);
    std::optional<QList<OtherCharge>> settled;
    if (!transaction.isActive())
        why = transaction.error();
    else if (markUsagePaid(cafe, bill.usageIds, &why))
        settled = settleCharges(cafe, bill, posting, &why);
    // The chain stops at the first step that fails, so the commit is reached only when all of them
    // succeeded.
    if (settled && writeCashRecord(cafe, bill.cash, &why)
        && writeRoundingRecord(cafe, bill.cash, bill.member, bill.rounding, &why)
        && settleAdvancePayment(cafe, bill.stationId, bill.advance, &why) && transaction.commit()) {
        // The bill is paid whatever the inventory answers; a journal it did not take waits
        // for the next save and the operator is told through *error.
        if (!posting.publish(&why) && error)
            *error = why;
        // Also returned when publishing failed, so a caller must judge the save by the returned
        // value and not by whether *error is set.
        return settled;
    }
    // Lines gathered for this bill would otherwise be joined to those of the next one.
    posting.discard();
    // The steps put their reason into why; when the commit is what failed it can still be empty,
    // and the transaction has the message.
    if (why.isEmpty())
        why = transaction.error();
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace kuv
