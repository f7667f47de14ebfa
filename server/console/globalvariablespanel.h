#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QTableView;
class QSqlDatabase;

namespace kuv {

class GlobalVariablesModel;

// The global variables grid of the Administration tab: heading "Global Variable", the grid
// `grdGlobalVar` with the columns "Variable" and "Value". The grid re-reads the table
// whenever it gains the focus, so it shows the variables as stored, also after the tick
// slider or the rate look-ups changed them. Whether it is enabled is the login's business.
class GlobalVariablesPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    static inline const QString GRID_NAME = QStringLiteral("grdGlobalVar");
    static inline const QString HEADING = QStringLiteral("Global Variable");

    explicit GlobalVariablesPanel(const QSqlDatabase &cafe, QWidget *parent = nullptr);

    GlobalVariablesModel &variables() const { return *m_model; }

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GlobalVariablesModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace kuv
