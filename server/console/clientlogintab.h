#pragma once

#include "server/console/consolepanel.h"

#include "server/stations/consoleinputs.h"

#include <QPointer>
#include <QString>
#include <QMap>
#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kuv {

class ClientChannel;
class StationGrid;
class StationGridModel;
class StationOperations;
class TransferTargetList;
class frmRates;
struct ServerContext;

// The quick-access menu's items that other parts of the console run.
enum class QuickAccessItem {
    Bill,
    Pause,
    Ping,
    Shutdown,
    Restart,
    EnableLogin,
    Refresh,
    SendMessage,
    AcknowledgeCall,
    Wake,
    HardwareAddress,
};

// The console's "Client Login" tab: the station grid with its quick-access menu, the minutes
// box and the minute kind that a start reads, the station buttons, "U&pdate Detail" and the
// current bill of the selected station. The tab reads the operator's inputs and hands them
// to the station operations as values; it shows what the operations leave in the table.
class ClientLoginTab : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    explicit ClientLoginTab(ServerContext &context, QWidget *parent = nullptr);
    ~ClientLoginTab() override;

    // The menu's Start and Stop, "U&pdate Detail" and the rate selection run these
    // operations; their changes are shown as they happen.
    void connectOperations(StationOperations &operations);
    // "&New Client" and "&Quick Start" follow the channel's station buttons state.
    void connectChannel(ClientChannel &channel);

    StationGridModel &stations() const { return *m_stations; }
    StationGrid *grid() const { return m_grid; }
    QMenu *quickAccessMenu() const { return m_quickAccess; }
    QAction *menuItem(QuickAccessItem item) const { return m_items.value(item); }
    QPushButton *addHostButton() const { return m_addHost; }
    QPushButton *quickStartButton() const { return m_quickStart; }
    QPushButton *transferButton() const { return m_transfer; }
    TransferTargetList *transferTargets() const { return m_transferTargets; }
    // The open rate selection, if any.
    frmRates *rateSelection() const;

    // What a start or stop reads from the console now.
    ConsoleInputs inputs() const;

public Q_SLOTS:
    void refreshStations();
    void setStationButtonsEnabled(bool enabled);
    void openQuickAccess(const QPoint &globalPos);
    // Opens the rate selection for the selected station.
    void selectRate();
    void startSelectedStation();
    void stopSelectedStation();
    // "Remove Station": asks, then removes the selected idle station.
    void removeSelectedStation();

private:
    QWidget *buildControls();
    void buildQuickAccessMenu();
    void onColumnButton(int column, const QPoint &globalPos);
    void showSelectedStation();
    std::optional<qint64> selectedStationId() const;

    ServerContext &m_context;
    StationOperations *m_operations = nullptr;
    StationGridModel *m_stations = nullptr;
    StationGrid *m_grid = nullptr;
    QLineEdit *m_minutes = nullptr;
    QComboBox *m_minuteKind = nullptr;
    QPushButton *m_addHost = nullptr;
    QPushButton *m_quickStart = nullptr;
    QPushButton *m_updateDetail = nullptr;
    QPushButton *m_transfer = nullptr;
    TransferTargetList *m_transferTargets = nullptr;
    QMap<QuickAccessItem, QAction *> m_items;
    QLabel *m_bill = nullptr;
    QMenu *m_quickAccess = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_remove = nullptr;
    QPointer<frmRates> m_rateSelection;
};

} // namespace kuv
