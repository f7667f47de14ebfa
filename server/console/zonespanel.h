#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kuv {

class ReportWindow;
class StationWaker;
struct ServerContext;

// The "Zones" panel of the Administration tab: the café's zones with their rates and
// stations; the chief administrator adds a zone and puts a station into a zone (or none);
// anybody wakes a zone's stations and views today's usage income per zone.
class ZonesPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    ZonesPanel(ServerContext &context, StationWaker *waker, QWidget *parent = nullptr);

    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override { refresh(); }

    void refresh();
    void addZone();
    void placeStation();
    void wakeZone();
    void viewIncome();

    ReportWindow *reportWindow() const { return m_window; }

private:
    void tell(const QString &message) const;

    ServerContext &m_context;
    StationWaker *m_waker;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_rate = nullptr;
    QComboBox *m_station = nullptr;
    QComboBox *m_zone = nullptr;
    QList<QWidget *> m_chiefOnly;
    ReportWindow *m_window = nullptr;
};

} // namespace kuv
