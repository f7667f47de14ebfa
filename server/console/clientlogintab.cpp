#include "server/console/clientlogintab.h"

#include "server/comms/clientchannel.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/stations/chargeterms.h"
#include "server/stations/currentbill.h"
#include "server/stations/rates.h"
#include "server/console/frmrates.h"
#include "server/console/stationgrid.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/stationoperations.h"
#include "server/stations/removestation.h"
#include "server/stations/stationslog.h"
#include "server/console/transfertargetlist.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuv {

namespace {

const QString STATION_GRID_TITLE = QStringLiteral("Client Login");

// The quick-access menu, in its order; the items whose operations come with later features
// stay disabled until then.
struct MenuItem {
    const char *objectName;
    const char *caption;
};
struct LaterMenuItem {
    MenuItem item;
    QuickAccessItem which;
};
const MenuItem START_ITEM{"mnuStart", "Start"};
const MenuItem STOP_ITEM{"mnuStop", "Stop"};
const LaterMenuItem LATER_ITEMS_BEFORE_SEPARATOR[] = {
    {{"mnuBill", "Quick Bill"}, QuickAccessItem::Bill},
    {{"mnuPause", "Pause "}, QuickAccessItem::Pause},
};
const LaterMenuItem LATER_ITEMS_AFTER_SEPARATOR[] = {
    {{"mnuPing", "Ping"}, QuickAccessItem::Ping},
    {{"mnuShutdown", "Shutdown"}, QuickAccessItem::Shutdown},
    {{"mnuRestart", "Restart"}, QuickAccessItem::Restart},
    {{"mnuEnableLogin", "Enable Login"}, QuickAccessItem::EnableLogin},
    {{"mnuRefresh", "Refresh"}, QuickAccessItem::Refresh},
    {{"mnuSendMessage", "Send Message..."}, QuickAccessItem::SendMessage},
    {{"mnuAcknowledgeCall", "Acknowledge Call"}, QuickAccessItem::AcknowledgeCall},
    {{"mnuWake", "Wake"}, QuickAccessItem::Wake},
    {{"mnuHardwareAddress", "Hardware Address..."}, QuickAccessItem::HardwareAddress},
};
// Shown to the chief administrator only.
const MenuItem REMOVE_ITEM{"mnuRemoveStation", "Remove Station"};

QPushButton *namedButton(const char *objectName, const QString &caption, const QString &toolTip,
                         QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(toolTip);
    return button;
}

} // namespace

ClientLoginTab::ClientLoginTab(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_stations(new StationGridModel(context.cafe, this))
{
    m_stations->showCalls(context.calls);
    m_stations->setLog(context.log);
    m_grid = new StationGrid(*m_stations, this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    buildQuickAccessMenu();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildControls());

    connect(m_grid, &StationGrid::columnButtonClicked, this, &ClientLoginTab::onColumnButton);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { openQuickAccess(m_grid->viewport()->mapToGlobal(pos)); });
    // Typing into the grid changes the selected station's row: no transfer from it meanwhile.
    connect(m_grid, &StationGrid::editStarted, m_transfer, [this] { m_transfer->setEnabled(false); });
    connect(m_stations, &StationGridModel::currentStationChanged, this,
            &ClientLoginTab::showSelectedStation);
    connect(m_stations, &StationGridModel::refused, this, [this](const QString &message) {
        if (m_context.prompter)
            m_context.prompter->tell(message, STATION_GRID_TITLE, Prompter::Icon::Exclamation);
    });
    refreshStations();
}

QWidget *ClientLoginTab::buildControls()
{
    auto *controls = new QWidget(this);
    auto *grid = new QGridLayout(controls);

    // The item order must match the MinuteKind values, because inputs() compares the current index
    // with int(MinuteKind::Free). Reordering the two texts would swap their meaning for a start.
    m_minuteKind = new QComboBox(controls);
    m_minuteKind->setObjectName(QStringLiteral("CombAdditional"));
    m_minuteKind->addItem(QStringLiteral("Additional Minutes :")); // MinuteKind::Additional
    m_minuteKind->addItem(QStringLiteral("Free Minutes :"));       // MinuteKind::Free
    m_minutes = new QLineEdit(QStringLiteral("0"), controls);
    m_minutes->setObjectName(QStringLiteral("txtAddMinutes"));
    grid->addWidget(m_minuteKind, 0, 0);
    grid->addWidget(m_minutes, 0, 1);

    m_addHost = namedButton("cmdAddHost", QStringLiteral("&New Client"),
                            QStringLiteral("Add new client host computer"), controls);
    m_quickStart = namedButton("cmdQuickStart", QStringLiteral("&Quick Start"),
                               QStringLiteral("Start the next available computer"), controls);
    m_updateDetail = namedButton("cmdUptimer", QStringLiteral("U&pdate Detail"),
                                 QStringLiteral("Update Used and Remain Minutes"), controls);
    // A click has nothing to run until connectOperations() connects it to Tick and enables the
    // button.
    m_updateDetail->setEnabled(false);
    // Transfers come with the transfer target list, which enables the button.
    m_transfer = namedButton("cmdTransfer", QStringLiteral("&Transfer"), QString(), controls);
    m_transfer->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_addHost, m_quickStart, m_updateDetail, m_transfer})
        buttons->addWidget(button);
    m_transferTargets = new TransferTargetList(controls);
    buttons->addWidget(m_transferTargets);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 0, 1, 2);

    m_bill = new QLabel(QStringLiteral("Current Bill"), controls);
    m_bill->setObjectName(QStringLiteral("lblBill"));
    QFont billFont = m_bill->font();
    billFont.setBold(true);
    m_bill->setFont(billFont);
    // The bill label spans both rows in column 2. That column takes all the spare width, which
    // keeps the label at the right edge and the controls together at the left.
    grid->addWidget(m_bill, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(2, 1);
    return controls;
}

void ClientLoginTab::buildQuickAccessMenu()
{
    m_quickAccess = new QMenu(this);
    m_quickAccess->setObjectName(QStringLiteral("mnuQuickAccess"));
    auto add = [this](const MenuItem &item, bool enabled) {
        QAction *action = m_quickAccess->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.objectName));
        action->setEnabled(enabled);
        return action;
    };
    // Start and Stop work once the station operations are connected.
    m_start = add(START_ITEM, false);
    m_stop = add(STOP_ITEM, false);
    // These actions stay disabled here and have no handler in this tab. Whoever fetches one
    // through menuItem() has to connect it and enable it.
    for (const LaterMenuItem &later : LATER_ITEMS_BEFORE_SEPARATOR)
        m_items.insert(later.which, add(later.item, false));
    m_quickAccess->addSeparator();
    for (const LaterMenuItem &later : LATER_ITEMS_AFTER_SEPARATOR)
        m_items.insert(later.which, add(later.item, false));
    m_quickAccess->addSeparator();
    m_remove = add(REMOVE_ITEM, false);
    m_remove->setVisible(false);
    // The entry starts hidden and disabled and follows the grid's row editing right, so whoever
    // may edit station rows may also remove a station. Visibility and enabling change together.
    connect(m_grid, &StationGrid::rowEditingChanged, m_remove, [this](bool allowed) {
        m_remove->setVisible(allowed);
        m_remove->setEnabled(allowed);
    });
    connect(m_remove, &QAction::triggered, this, &ClientLoginTab::removeSelectedStation);
    connect(m_start, &QAction::triggered, this, &ClientLoginTab::startSelectedStation);
    connect(m_stop, &QAction::triggered, this, &ClientLoginTab::stopSelectedStation);
}

// Call this once: the connections are not unique, so a second call with the same object would run
// Tick twice for each click. The tab keeps a plain pointer, so the operations must live as long as
// the tab may use them.
void ClientLoginTab::connectOperations(StationOperations &operations)
{
    m_operations = &operations;
    connect(&operations, &StationOperations::stationsChanged, this,
            &ClientLoginTab::refreshStations);
    connect(m_updateDetail, &QPushButton::clicked, &operations, &StationOperations::Tick);
    m_updateDetail->setEnabled(true);
    m_start->setEnabled(true);
    m_stop->setEnabled(true);
}

// A cell still being edited is written when the closing window takes its focus away; by then
// this tab is half destroyed and must no longer hear the grid.
ClientLoginTab::~ClientLoginTab()
{
    // Cuts both connections from the model made in the constructor; the refusal lambda is included
    // because this tab is its context object.
    m_stations->disconnect(this);
}

void ClientLoginTab::connectChannel(ClientChannel &channel)
{
    connect(&channel, &ClientChannel::stationButtonsChanged, this,
            &ClientLoginTab::setStationButtonsEnabled);
    // The signal reports later changes only, so the state the channel has now is applied once by
    // hand.
    setStationButtonsEnabled(channel.stationButtonsEnabled());
}

// Starts from the inputs the operations hold, or from just the session's user name while no
// operations are connected, and then replaces the minutes and their kind with what this tab shows.
// The minutes stay raw text; nothing is parsed or checked here. Any index other than Free counts
// as Additional, even -1 for no choice.
ConsoleInputs ClientLoginTab::inputs() const
{
    ConsoleInputs inputs;
    if (m_operations)
        inputs = m_operations->currentInputs();
    else if (m_context.session)
        inputs.userName = m_context.session->userName;
    inputs.minutesBox = m_minutes->text();
    inputs.minuteKind = m_minuteKind->currentIndex() == int(MinuteKind::Free)
                            ? MinuteKind::Free
                            : MinuteKind::Additional;
    return inputs;
}

void ClientLoginTab::refreshStations()
{
    QString error;
    // A failed read is only logged. The operator gets no message, and callers are not told of the
    // failure.
    if (!m_stations->refresh(&error))
        qCWarning(lcStations) << "station grid not re-read:" << error;
}

void ClientLoginTab::setStationButtonsEnabled(bool enabled)
{
    m_addHost->setEnabled(enabled);
    m_quickStart->setEnabled(enabled);
}

void ClientLoginTab::openQuickAccess(const QPoint &globalPos)
{
    m_quickAccess->popup(globalPos);
}

void ClientLoginTab::onColumnButton(int column, const QPoint &globalPos)
{
    // Buttons in other columns do nothing.
    if (column == StationGridModel::ComputerName)
        openQuickAccess(globalPos);
    else if (column == StationGridModel::RatePerHour)
        selectRate();
}

frmRates *ClientLoginTab::rateSelection() const
{
    return m_rateSelection.data();
}

void ClientLoginTab::selectRate()
{
    const std::optional<qint64> station = selectedStationId();
    // One rate selection may be open at a time. The dialog deletes itself on closing, which
    // empties the QPointer and lets the next call through.
    if (!m_operations || !station || m_rateSelection)
        return;
    m_rateSelection = new frmRates(*m_operations, m_context.cafe, *m_context.tick, *station, window());
    m_rateSelection->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once instead of waiting for the dialog, so the dialog lives on the heap
    // and nothing after this line may count on a chosen rate.
    m_rateSelection->open();
}

void ClientLoginTab::startSelectedStation()
{
    const std::optional<PcRow> station = m_stations->currentStation();
    if (!m_operations || !station)
        return;
    const ConsoleInputs given = inputs();
    const StartOutcome started = m_operations->StartStation(station->id, 0, given);
    m_minutes->setText(started.minutesBox);
    refreshStations();
    m_grid->setFocus();
    if (started.queued && m_context.status)
        m_context.status->setText(queuedBehindTransferText(station->pcNo));
}

void ClientLoginTab::stopSelectedStation()
{
    const std::optional<qint64> station = selectedStationId();
    if (!m_operations || !station)
        return;
    const StationQueue::Ran stopped = m_operations->StopStation(*station, inputs());
    if (stopped == StationQueue::Ran::Queued && m_context.status) {
        if (const std::optional<PcRow> row = m_stations->currentStation())
            m_context.status->setText(queuedBehindTransferText(row->pcNo));
    }
    refreshStations();
    m_grid->setFocus();
}

void ClientLoginTab::removeSelectedStation()
{
    const std::optional<PcRow> station = m_stations->currentStation();
    if (!station || !m_context.prompter || !m_operations)
        return;
    if (station->inUse()) {
        m_context.prompter->tell(removeStationInUseText(station->pcNo), STATION_GRID_TITLE,
                                 Prompter::Icon::Exclamation);
        return;
    }
    if (m_context.prompter->ask(removeStationQuestion(station->pcNo), STATION_GRID_TITLE,
                                Prompter::Icon::Question, Prompter::Buttons::YesNo,
                                Prompter::Answer::No)
        != Prompter::Answer::Yes)
        return;
    const RemoveStationOutcome removed = m_operations->RemoveStation(station->id, inputs().userName);
    if (removed == RemoveStationOutcome::InUse)
        m_context.prompter->tell(removeStationInUseText(station->pcNo), STATION_GRID_TITLE,
                                 Prompter::Icon::Exclamation);
    refreshStations();
}

std::optional<qint64> ClientLoginTab::selectedStationId() const
{
    const std::optional<PcRow> station = m_stations->currentStation();
    if (!station)
        return std::nullopt;
    return station->id;
}

void ClientLoginTab::showSelectedStation()
{
    const std::optional<PcRow> station = m_stations->currentStation();
    if (!station)
        return;
    // The default rate the stop would charge a station without a rate: the Billing tab's field.
    const QString defaultRate = m_operations ? m_operations->currentInputs().defaultRate
                                             : Rates::DefaultRatePerHr(m_context.cafe);
    const ChargeTerms terms = ChargeTerms::read(m_context.cafe, defaultRate).forStation(m_context.cafe, station->id);
    if (const std::optional<QString> bill = currentBillText(*station, terms))
        m_bill->setText(*bill);
    m_transfer->setText(station->pcNo + QStringLiteral(" To"));
}

// Only the chief administrator renames stations, changes their addresses or edits rows.
void ClientLoginTab::applyRights(const ConsoleRights &rights, InventoryUse)
{
    m_grid->setEditRights(rights.stationNameAndAddressEditable(), rights.stationRowEditing());
}

} // namespace kuv
