#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

namespace kuv {

class RateScheduleModel;
struct ServerContext;

// The rate schedule grid `DataGridRateSchedule`, beside the rates on the Administration tab:
// the rates by day of the week and time of day that usages are charged at.
class RateSchedulePanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    static inline const QString GRID_NAME = QStringLiteral("DataGridRateSchedule");

    explicit RateSchedulePanel(ServerContext &context, QWidget *parent = nullptr);

    RateScheduleModel &schedule() const { return *m_model; }

private:
    RateScheduleModel *m_model = nullptr;
    QWidget *m_grid = nullptr;
};

} // namespace kuv
