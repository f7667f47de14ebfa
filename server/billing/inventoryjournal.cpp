/*
 * Gathers a bill's charge lines and header in memory and writes them to the inventory database
 * once the bill is published. The lines and the header fill the current entry, publish moves a
 * complete one to the end of the waiting queue, and postWaiting writes the queue from its oldest
 * entry on, each in a transaction of its own. An entry that fails stays at the head, with later
 * ones behind it, until a further attempt succeeds.
 */
#include "server/billing/inventoryjournal.h"

#include "server/billing/chargeedit.h"
#include "server/billing/inventoryitems.h"
#include "server/billing/othercharges.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"

#include <utility>

namespace kuv {

namespace {

// found separates a real item from the ORPHAN_ITEM placeholder, since only a real one has stock to
// reduce.
struct ItemAtPosting {
    QString id;
    Money cost;
    bool found = false;
};

// The item a description names, with its cost now; "Orphan" at no cost when there is none.
std::optional<ItemAtPosting> itemOf(const QSqlDatabase &db, const QString &description,
                                    QString *error)
{
    const std::optional<QString> id = InventoryItems::itemIdOf(description);
    if (!id)
        return ItemAtPosting{InventoryJournal::ORPHAN_ITEM, Money(), false};
    auto query = runQuery(db, QStringLiteral("SELECT ID, COST FROM INVM WHERE ID = ?"), {*id});
    if (!succeeded(query, error))
        return std::nullopt;
    // An ID that is not in the item master is no failure: the sale is still journalled, under the
    // placeholder. Nothing is returned only when the query itself fails, and that stops the
    // posting of the entry.
    if (!query->next())
        return ItemAtPosting{InventoryJournal::ORPHAN_ITEM, Money(), false};
    return ItemAtPosting{query->value(0).toString(),
                         Money::fromDouble(query->value(1).toDouble()).value_or(Money()), true};
}

} // namespace

InventoryJournal::InventoryJournal(const QSqlDatabase &inventory, Reporter report)
    : m_db(inventory)
    , m_report(std::move(report))
{
}

// Only gathers the line, because the café's transaction is still open at this point and may yet
// fail. No database is touched, so there is no error to report.
bool InventoryJournal::postChargeLine(const OtherCharge &charge, const QString &transactionRef,
                                      const QDateTime &saveTime, QString *)
{
    m_current.transactionRef = transactionRef;
    m_current.saveTime = saveTime;
    m_current.lines.append({charge.description, charge.qty, charge.unitPrice, charge.amount});
    return true;
}

bool InventoryJournal::postJournalHeader(Money othersSum, const QString &name,
                                         const QString &transactionRef, const QDateTime &saveTime,
                                         QString *)
{
    m_current.transactionRef = transactionRef;
    m_current.saveTime = saveTime;
    m_current.name = name;
    m_current.othersSum = othersSum;
    // The header completes the entry. publish queues complete entries only, so a bill without
    // charges, for which saveBill posts no header, adds nothing to the queue.
    m_currentComplete = true;
    return true;
}

bool InventoryJournal::publish(QString *error)
{
    if (m_currentComplete)
        m_waiting.append(std::exchange(m_current, {}));
    // Clears the complete flag as well, which the exchange above leaves set; the next publish
    // would otherwise queue an empty entry.
    discard();
    // Runs even when this bill added no entry, so every publish is also a new attempt for those
    // still waiting.
    return postWaiting(error);
}

void InventoryJournal::discard()
{
    m_current = {};
    m_currentComplete = false;
}

bool InventoryJournal::postWaiting(QString *error)
{
    while (!m_waiting.isEmpty()) {
        // A reference into the queue, so it must not be used after removeFirst below.
        const JournalEntry &entry = m_waiting.first();
        QString why;
        if (!write(entry, &why)) {
            // The number of waiting bills includes the one that has just failed, as it is still in
            // the queue.
            const QString message =
                QStringLiteral("Inventory posting of bill %1 (%2, %3) failed: %4. %5 bill(s) "
                               "wait to be posted with the next saved bill.")
                    .arg(entry.transactionRef, entry.name, entry.othersSum.text(NumberMask::Fixed2),
                         why, QString::number(m_waiting.size()));
            if (m_report)
                m_report(message);
            if (error)
                *error = message;
            // Later entries are not tried once one has failed, which keeps the journal in the
            // order the bills were saved.
            return false;
        }
        m_waiting.removeFirst();
    }
    return true;
}

bool InventoryJournal::write(const JournalEntry &entry, QString *error) const
{
    // The header, the lines and the stock changes belong to one transaction, so an entry is never
    // left half posted when a step returns early.
    SqlTransaction transaction(m_db);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return false;
    }
    // Asked before anything is written: posting an entry a second time would repeat its journal
    // rows and take its items off the stock twice.
    const std::optional<bool> posted = alreadyPosted(entry, error);
    if (!posted)
        return false;
    if (*posted)
        return true; // an earlier attempt did commit
    if (!writeHeader(entry, error))
        return false;
    for (const Line &line : entry.lines) {
        if (!writeLine(entry, line, error))
            return false;
    }
    if (transaction.commit())
        return true;
    *error = transaction.error();
    return false;
}

std::optional<bool> InventoryJournal::alreadyPosted(const JournalEntry &entry,
                                                    QString *error) const
{
    // The reference alone is not enough, since bills saved in the same second share it; the name,
    // made of station and member, tells such bills apart.
    auto query = runQuery(m_db,
                          QStringLiteral("SELECT COUNT(*) FROM INVJH WHERE TRANSREF = ? AND NAME = ? "
                                         "AND TRANSTYPE = ?"),
                          {entry.transactionRef, entry.name, SALES_JOURNAL});
    if (!succeeded(query, error) || !query->next())
        return std::nullopt;
    return query->value(0).toLongLong() > 0;
}

bool InventoryJournal::writeHeader(const JournalEntry &entry, QString *error) const
{
    // A sum of 50 is stored as AMOUNT -50 and CR 50.
    const double sum = entry.othersSum.toDouble();
    return succeeded(runStatement(m_db,
                                  QStringLiteral("INSERT INTO INVJH (POSTED, TRANSREF, TRANSDATE, TRANSTYPE, "
                                                 "NAME, AMOUNT, CR) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {1, entry.transactionRef, journalDate(entry.saveTime), SALES_JOURNAL,
                                   entry.name, -sum, sum}), error);
}

bool InventoryJournal::writeLine(const JournalEntry &entry, const Line &line,
                                 QString *error) const
{
    // Looked up at posting time, so an entry that has waited uses the item's cost as it is now,
    // not as it was when the bill was saved.
    const std::optional<ItemAtPosting> item = itemOf(m_db, line.description, error);
    if (!item)
        return false;
    // The placeholder has no INVM row and so no stock to change. The subtraction is done by the
    // database on its current value, not on a number read earlier.
    if (item->found
        && !succeeded(runStatement(m_db, QStringLiteral("UPDATE INVM SET UNITS = UNITS - ? WHERE ID = ?"),
                                   {line.qty, item->id}), error))
        return false;
    // A sale is booked with negative signs: a quantity of 3 becomes -3 units.
    const double units = -line.qty;
    const Money amount = Money().minus(line.amount).value_or(Money());
    // The sale's profit: what it brought less what the items cost (units are negative).
    const Money cost = item->cost.scaled(ChargeEdit::quantityUnits(line.qty).value_or(0),
                                         Money::UNITS_PER_WHOLE).value_or(Money());
    // Goods sold for 60 that cost 36 give an amount of -60 and a profit of -60 + 36 = -24, so a
    // gain is negative like the amount. The placeholder costs 0, which makes its profit equal to
    // the amount.
    const Money profit = amount.plus(cost).value_or(amount);
    return succeeded(runStatement(m_db,
                                  QStringLiteral("INSERT INTO INVJI (TRANSREF, TRANSTYPE, ITEMID, UNITS, COST, "
                                                 "AMOUNT, PROFIT, TRANSDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {entry.transactionRef, SALES_JOURNAL, item->id, units,
                                   line.unitPrice.toDouble(), amount.toDouble(), profit.toDouble(),
                                   journalDate(entry.saveTime)}), error);
}

// SQLite keeps dates as the café's date texts; other engines take a date and time value.
QVariant InventoryJournal::journalDate(const QDateTime &when) const
{
    if (engineOf(m_db) == SqlEngine::Sqlite)
        return toDbDateTime(when);
    return when;
}

} // namespace kuv
