#pragma once

#include "server/comms/transferusage.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QPushButton;

namespace kuv {

class ClientChannel;
class ClientLoginTab;
class StationOperations;
class TransferTargetList;
class frmQuickBill;
struct ServerContext;

// The Client Login tab's station actions beyond Start and Stop: the quick-access menu's
// "Quick Bill", "Pause " and "Ping", the "&New Client" and "&Quick Start" buttons, and the
// transfer target list with its "&Transfer" button. Each reads the selected station and the
// console's inputs from the tab, runs its operation and shows the stations again.
class StationActions : public QObject
{
    Q_OBJECT
public:
    // `transferWait` is the one-second wait of a transfer; tests hand in a shorter one, the
    // console leaves it to the transfer.
    StationActions(ClientLoginTab &tab, ServerContext &context, StationOperations &operations,
                   ClientChannel &channel, UsageTransfer::Wait transferWait = {});

    // The open quick bill, if any.
    frmQuickBill *quickBill() const;

    // The transfer of the "&Transfer" button for any station and target: the station grid
    // is disabled while the usage moves and shows the stations again afterwards.
    TransferOutcome transferStation(qint64 sourceId, const QString &targetName);

public Q_SLOTS:
    // The station grid is disabled, with a wait cursor, while a usage moves.
    void holdStations();
    void releaseStations();
    void pauseSelectedStation();
    void pingSelectedStation();
    void openQuickBill();
    void addStation();
    void quickStart();
    void transferSelectedStation();

private:
    std::optional<qint64> selectedStationId() const;
    void selectStation(qint64 stationId);
    // A click on the transfer target list: opens it only for a station in use.
    bool openTransferTargets();

    ClientLoginTab &m_tab;
    ServerContext &m_context;
    StationOperations &m_operations;
    UsageTransfer m_transfer;
    TransferTargetList *m_targets = nullptr;
    QPushButton *m_transferButton = nullptr;
    QPointer<frmQuickBill> m_quickBill;
};

} // namespace kuv
