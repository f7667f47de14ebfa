#pragma once

#include "server/billing/chargedescriptions.h"

#include <QSqlDatabase>

namespace kuv {

// One item of the inventory's item master (INVM) as the descriptions list shows it.
struct InventoryItem {
    QString id;
    Money cost;
    int itemType = 0;
    double units = 0; // how many are in stock
};

// The descriptions of other charges while an inventory database is in use: the items of its
// item master, ordered by their description. Each entry reads "<ID>> <description> #<price>#
// [<unit quantity>]" with the numbers written with a leading blank, the same text on every
// engine; a chosen text is priced by the number between its first two "#".
class InventoryItems : public ChargeDescriptions
{
    Q_OBJECT
public:
    explicit InventoryItems(const QSqlDatabase &inventory, QObject *parent = nullptr);

    bool requery(QString *error = nullptr) override;
    std::optional<Money> unitPriceFor(const QString &chosen) const override;
    int itemTypeOf(const QString &description) const override;

    // The item a description names: the text before its first ">" (an ID has at least one
    // character), or nothing when there is no ">" or no such item in the list.
    std::optional<InventoryItem> FindInvItem(const QString &description) const;

    // The item ID a description starts with, or nothing without a ">".
    static std::optional<QString> itemIdOf(const QString &description);

    const QList<InventoryItem> &items() const { return m_items; }

private:
    QSqlDatabase m_db;
    QList<InventoryItem> m_items; // parallel to the entries
};

} // namespace kuv
