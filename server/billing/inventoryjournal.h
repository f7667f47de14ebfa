#pragma once

#include "server/billing/inventoryposting.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <optional>

namespace kuv {

// The sales journal of the inventory database. The postings of a save are held until the
// café side of the save has committed; publish() then writes each bill as one journal header
// (INVJH) with one journal line (INVJI) per charge and the items' stock decrease (INVM), all
// in one transaction of the inventory database. A bill the inventory did not take stays
// waiting, is reported, and is written again, before anything newer, by the next publish():
// the next saved bill, or postWaiting(). A bill whose header (reference and name) is already
// in the journal is not written again.
class InventoryJournal : public InventoryPosting
{
public:
    // "Orphan": the item ID of a charge whose description names no item.
    static inline const QString ORPHAN_ITEM = QStringLiteral("Orphan");
    // "SJ": the transaction type of a sale.
    static inline const QString SALES_JOURNAL = QStringLiteral("SJ");

    using Reporter = std::function<void(const QString &)>;

    // `report` receives one line per bill that could not be written (for the activity log).
    InventoryJournal(const QSqlDatabase &inventory, Reporter report);

    bool postChargeLine(const OtherCharge &charge, const QString &transactionRef,
                        const QDateTime &saveTime, QString *error) override;
    bool postJournalHeader(Money othersSum, const QString &name, const QString &transactionRef,
                           const QDateTime &saveTime, QString *error) override;
    bool publish(QString *error) override;
    void discard() override;

    // Writes the bills still waiting; false with *error set when one of them fails again.
    bool postWaiting(QString *error = nullptr);

    qsizetype waitingBills() const { return m_waiting.size(); }

private:
    struct Line {
        QString description;
        double qty = 0;
        Money unitPrice;
        Money amount;
    };
    struct JournalEntry {
        QString transactionRef;
        QDateTime saveTime;
        QString name;
        Money othersSum;
        QList<Line> lines;
    };

    bool write(const JournalEntry &entry, QString *error) const;
    std::optional<bool> alreadyPosted(const JournalEntry &entry, QString *error) const;
    bool writeHeader(const JournalEntry &entry, QString *error) const;
    bool writeLine(const JournalEntry &entry, const Line &line, QString *error) const;
    QVariant journalDate(const QDateTime &when) const;

    QSqlDatabase m_db;
    Reporter m_report;
    JournalEntry m_current;
    bool m_currentComplete = false;
    QList<JournalEntry> m_waiting;
};

} // namespace kuv
