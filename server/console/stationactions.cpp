/*
 * Connects the tab's menu items, buttons and transfer list to the station operations, and reads
 * the stations again once an operation has run. The station is taken from the grid's current row
 * at the moment of the click and handed on by id, because a new read may sort the rows
 * differently. A transfer takes two steps: opening the target list checks the source station,
 * fills the list and enables the button; the button then moves the usage and stays disabled until
 * the list is opened again.
 */
#include "server/console/stationactions.h"

#include "server/console/frmquickbill.h"
#include "server/comms/pingstation.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/console/clientlogintab.h"
#include "server/stations/newclient.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "server/stations/usagemove.h"
#include "server/comms/quickstart.h"
#include "server/console/stationgrid.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/stationslog.h"
#include "server/console/transfertargetlist.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace kuv {

StationActions::StationActions(ClientLoginTab &tab, ServerContext &context,
                               StationOperations &operations)
    : QObject(&tab)
    , m_tab(tab)
    , m_context(context)
    , m_operations(operations)
{
    // Pairs each menu item with its slot; the loop below enables an item in the same step that
    // connects it.
    const struct {
        QuickAccessItem item;
        void (StationActions::*slot)();
    } items[] = {
        {QuickAccessItem::Bill, &StationActions::openQuickBill},
        {QuickAccessItem::Pause, &StationActions::pauseSelectedStation},
        {QuickAccessItem::Ping, &StationActions::pingSelectedStation},
    };
    for (const auto &item : items) {
        QAction *action = tab.menuItem(item.item);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, item.slot);
    }
    connect(tab.addHostButton(), &QPushButton::clicked, this, &StationActions::addStation);
    connect(tab.quickStartButton(), &QPushButton::clicked, this, &StationActions::quickStart);
    m_transferButton = tab.transferButton();
    connect(m_transferButton, &QPushButton::clicked, this, &StationActions::transferSelectedStation);
    m_targets = tab.transferTargets();
    m_targets->setOpenCheck([this] { return openTransferTargets(); });
}

frmQuickBill *StationActions::quickBill() const
{
    // The window deletes itself on closing, which clears the QPointer, so this is null again
    // afterwards.
    return m_quickBill.data();
}

std::optional<qint64> StationActions::selectedStationId() const
{
    const std::optional<PcRow> station = m_tab.stations().currentStation();
    if (!station)
        return std::nullopt;
    return station->id;
}

void StationActions::selectStation(qint64 stationId)
{
    // An id that is not among the rows leaves the selection as it was. With ids 7, 3, 9 in the
    // grid, station 3 selects row 1.
    const QList<PcRow> &rows = m_tab.stations().rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id == stationId) {
            m_tab.stations().setCurrentRow(row);
            return;
        }
    }
}

void StationActions::pauseSelectedStation()
{
    if (const std::optional<qint64> station = selectedStationId()) {
        m_operations.PauseStation(*station);
        m_tab.refreshStations();
    }
}

void StationActions::pingSelectedStation()
{
    // The callback ignores the result it is given: the stations are read again whatever the ping
    // found.
    if (const std::optional<qint64> station = selectedStationId())
        PingStation(m_context, *station, this,
                    [this](const std::optional<QString> &) { m_tab.refreshStations(); });
}

void StationActions::openQuickBill()
{
    const std::optional<PcRow> station = m_tab.stations().currentStation();
    // One quick bill at a time: a window still open blocks a second one.
    if (!station || !quickBillOffered(*station) || m_quickBill)
        return;
    auto *window = new frmQuickBill(m_context, m_operations, m_tab.inputs(), m_tab.window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window that could not load was never shown, so it will not be closed and delete itself; it
    // is deleted here.
    if (!window->load(station->id)) {
        delete window;
        return;
    }
    connect(window, &QDialog::finished, &m_tab, &ClientLoginTab::refreshStations);
    m_quickBill = window;
    // Modality has to be set before show() to take effect. show() returns at once, so the slot
    // ends while the bill is still open.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

void StationActions::addStation()
{
    const GridCursor cursor = m_tab.stations().atEnd() ? GridCursor::AtEnd : GridCursor::OnStation;
    const AddStationResult added = AddStation(m_context.cafe, *m_context.tick,
                                              m_tab.inputs().userName, cursor);
    if (added.outcome == AddStationOutcome::Added && m_context.log)
        m_context.log->LogWindow(QStringLiteral("Add station -> ") + PcTable::PLACEHOLDER_PCNO);
    // Tested apart from the outcome, so a placeholder id is selected even when nothing was added.
    // The refresh comes first because selectStation searches the rows already read.
    if (added.placeholderId) {
        m_tab.refreshStations();
        selectStation(*added.placeholderId);
    }
    m_tab.grid()->setFocus();
}

void StationActions::quickStart()
{
    const std::optional<qint64> started = QuickStart(m_operations, m_context.cafe, m_tab.inputs());
    m_tab.refreshStations();
    // With nothing started the grid is left at its end, selecting no station.
    if (started)
        selectStation(*started);
    else
        m_tab.stations().setCurrentRow(-1);
}

bool StationActions::openTransferTargets()
{
    const std::optional<PcRow> station = m_tab.stations().currentStation();
    if (!station || !station->inUse()) {
        m_tab.grid()->setFocus();
        return false;
    }
    // Undoes the disabling left by the previous transfer.
    if (m_transferButton)
        m_transferButton->setEnabled(true);
    QString error;
    const std::optional<QStringList> free = availableStations(m_context.cafe, &error);
    if (!free)
        qCWarning(lcStations) << "transfer targets not read:" << error;
    // After a failed read the list still opens, but empty, so it cannot offer stations from an
    // earlier opening.
    m_targets->setStations(free.value_or(QStringList()));
    return true;
}

void StationActions::transferSelectedStation()
{
    const std::optional<qint64> source = selectedStationId();
    if (!source || !m_targets)
        return;
    // No second transfer while this one waits for its stations; the button stays disabled
    // until the list is clicked again, which shows the stations free then.
    if (m_transferButton)
        m_transferButton->setEnabled(false);
    transferStation(*source, m_targets->currentText());
}

TransferOutcome StationActions::transferStation(qint64 sourceId, const QString &targetName)
{
    // The stations are read again whatever the outcome, which goes back to the caller; the
    // button's slot drops it.
    const TransferOutcome outcome = m_operations.TransferUsage(sourceId, targetName);
    m_tab.refreshStations();
    return outcome;
}

} // namespace kuv
