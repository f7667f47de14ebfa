#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QTableView;

namespace kuv {

class RatesModel;
struct ServerContext;

// The rates grid `DataGridRates` of the Administration tab, where the café's named rates are
// added and edited: "Description" and "Rates". Each edit is written at once and the grid
// re-read on the same line. Whether it is enabled is the login's business.
class RatesPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    static inline const QString GRID_NAME = QStringLiteral("DataGridRates");

    // The café's rates; the context's prompter tells why a typed rate was refused, its log
    // records each rate written.
    explicit RatesPanel(ServerContext &context, QWidget *parent = nullptr);

    RatesModel &rates() const { return *m_model; }

private:
    RatesModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace kuv
