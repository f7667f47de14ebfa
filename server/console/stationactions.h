#pragma once

#include "server/stations/stationtransfer.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QPushButton;

namespace kuv {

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
    StationActions(ClientLoginTab &tab, ServerContext &context, StationOperations &operations);

    // The open quick bill, if any.
    frmQuickBill *quickBill() const;

    // The transfer of the "&Transfer" button for any station and target: the rows move at
    // once and the grid shows them; the stations are told by the transfer job.
    TransferOutcome transferStation(qint64 sourceId, const QString &targetName);

public Q_SLOTS:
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
    TransferTargetList *m_targets = nullptr;
    QPushButton *m_transferButton = nullptr;
    QPointer<frmQuickBill> m_quickBill;
};

} // namespace kuv
