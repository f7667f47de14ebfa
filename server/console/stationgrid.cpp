#include "server/console/stationgrid.h"

#include "server/console/gridcelldelegate.h"
#include "server/stations/stationgridmodel.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace kuv {

namespace {

QString resortedText(const QString &pcNo)
{
    return QStringLiteral("The stations were sorted again under the pointer: this row is %1 now. "
                          "Double-click it again to change it.")
        .arg(pcNo.trimmed());
}

} // namespace

StationGrid::StationGrid(StationGridModel &model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
{
    setObjectName(OBJECT_NAME);
    setModel(&m_model);
    m_buttons = new GridCellDelegate({StationGridModel::ComputerName,
                                          StationGridModel::RatePerHour},
                                         this);
    m_buttons->setMaxLength(StationGridModel::ComputerName, StationGridModel::PCNO_MAX_LENGTH);
    setItemDelegate(m_buttons);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The pointer's moves tell which station the operator is aiming at.
    viewport()->setMouseTracking(true);
    fixColumnWidths();

    connect(m_buttons, &GridCellDelegate::buttonClicked, this,
            &StationGrid::columnButtonClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model.setCurrentRow(current.row()); });
    connect(&m_model, &StationGridModel::currentStationChanged, this, &StationGrid::showCursorRow);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &StationGrid::showCursorRow);
    showCursorRow();
}

// Each column as wide as the widest text it can show, the login name taking what is left: the
// columns keep their widths when a station starts or ends (so nothing the operator aims at
// moves), and the twelve of them fit a 1366-pixel screen without a horizontal scroll bar.
void StationGrid::fixColumnWidths()
{
    static const QHash<int, QString> WIDEST = {
        {StationGridModel::ComputerName, QStringLiteral("PC0000")},
        {StationGridModel::IpAddress, QStringLiteral("255.255.255.255")},
        {StationGridModel::StartTime, QStringLiteral("12/28/2026 12:00:00 PM")},
        {StationGridModel::RatePerHour, QStringLiteral("Php9,999.00")},
        {StationGridModel::UsedMinutes, QStringLiteral("9999.9")},
        {StationGridModel::RemainMinutes, QStringLiteral("999999.9")},
        {StationGridModel::PausedMinutes, QStringLiteral("999.9")},
        {StationGridModel::InitialMinutes, QStringLiteral("999999.9")},
        {StationGridModel::Status, QStringLiteral("TIME'S UP")},
        {StationGridModel::AdvancePayment, QStringLiteral("Php9,999.00")},
        {StationGridModel::FreeMinutes, QStringLiteral("9999.9")},
        // Longer link texts are cut; the row's tooltip has them whole.
        {StationGridModel::Link, QStringLiteral("online (+99 s)")},
    };
    constexpr int CELL_MARGINS = 16;
    constexpr int BUTTON_WIDTH = 18;
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    for (int column = 0; column < StationGridModel::COLUMN_COUNT; ++column) {
        if (column == StationGridModel::LoginName) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        const int text = fontMetrics().horizontalAdvance(WIDEST.value(column)) + CELL_MARGINS
                         + (m_buttons->hasButton(column) ? BUTTON_WIDTH : 0);
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, qMax(text, header->sectionSizeHint(column)));
    }
}

void StationGrid::setEditRights(bool nameAndAddressEditable, bool rowEditing)
{
    m_model.setNameAddressEditing(nameAndAddressEditable ? NameAddressEditing::Editable
                                                         : NameAddressEditing::Locked);
    m_rowEditing = rowEditing;
    Q_EMIT rowEditingChanged(rowEditing);
}

bool StationGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool wasEditing = state() == EditingState;
    const bool handled = QTableView::edit(index, trigger, event);
    // Typing into a locked cell says why it is locked, instead of doing nothing.
    if (!handled && !wasEditing && (trigger & (EditKeyPressed | AnyKeyPressed)) != 0)
        tellWhyLocked(index);
    // A click on a column button is handled too, but opens no editor.
    if (handled && !wasEditing && state() == EditingState)
        Q_EMIT editStarted();
    return handled;
}

void StationGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    m_aim = Aim{position, stationAt(position)};
    QTableView::mouseMoveEvent(event);
}

void StationGrid::mousePressEvent(QMouseEvent *event)
{
    // A press where the pointer has stood since it last moved aims at what was shown then.
    const QPoint position = event->position().toPoint();
    if (!m_aim || m_aim->position != position)
        m_aim = Aim{position, stationAt(position)};
    QTableView::mousePressEvent(event);
}

std::optional<qint64> StationGrid::stationAt(const QPoint &position) const
{
    const int row = indexAt(position).row();
    if (row < 0 || row >= m_model.rows().size())
        return std::nullopt;
    return m_model.rows().at(row).id;
}

bool StationGrid::refusedAsResorted(const QPoint &position)
{
    const std::optional<qint64> shown = stationAt(position);
    if (!m_aim || m_aim->position != position || !shown || m_aim->station == shown)
        return false;
    // Aimed at anew from here on: the operator has been told what the row holds now.
    m_aim->station = shown;
    Q_EMIT m_model.refused(resortedText(m_model.rows().at(m_model.rowOfKey(*shown)).pcNo));
    return true;
}

void StationGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && refusedAsResorted(event->position().toPoint()))
        return;
    const bool wasEditing = state() == EditingState;
    QTableView::mouseDoubleClickEvent(event);
    if (!wasEditing && state() != EditingState && event->button() == Qt::LeftButton)
        tellWhyLocked(indexAt(event->position().toPoint()));
}

void StationGrid::tellWhyLocked(const QModelIndex &index)
{
    if (const std::optional<QString> refusal = m_model.editRefusal(index))
        Q_EMIT m_model.refused(*refusal);
}

void StationGrid::showCursorRow()
{
    const int row = m_model.currentRow();
    const QModelIndex current = currentIndex();
    if (row < 0) {
        if (current.isValid())
            selectionModel()->clear();
        return;
    }
    if (current.row() == row)
        return;
    // Keeps the operator's column: with the view at row 2, column 3 and the model moved to row 5,
    // the index becomes row 5, column 3.
    const int column = current.isValid() ? current.column() : 0;
    setCurrentIndex(m_model.index(row, column));
}

} // namespace kuv
