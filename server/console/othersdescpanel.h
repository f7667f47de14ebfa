#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QLabel;
class QTableView;

namespace kuv {

class ChargeDescriptions;
class Prompter;

// The café's price list for other charges in the Administration tab: the heading `Label31`
// above the grid `grdOthersDesc` ("Description", "Unit Price"). The grid is disabled until
// the chief administrator logs in. While an inventory database is in use the descriptions
// come from the inventory: the grid is hidden and disabled and the heading says so. The
// Delete key removes the grid's current entry from the café's own list.
class OthersDescPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override;
    static inline const QString HEADING = QStringLiteral("Billing Others ");
    static inline const QString INVENTORY_HEADING = QStringLiteral("Inventory Module is Loaded");

    OthersDescPanel(ChargeDescriptions &descriptions, bool inventoryInUse, Prompter &prompter,
                    QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeCurrentEntry();
    void tell(const QString &error);

    ChargeDescriptions &m_descriptions;
    Prompter &m_prompter;
    QLabel *m_heading = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace kuv
