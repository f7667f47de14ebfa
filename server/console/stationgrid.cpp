#include "server/console/stationgrid.h"

#include "server/console/gridcelldelegate.h"
#include "server/stations/stationgridmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace kuv {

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
    // Each column as wide as what it shows, the login name taking what is left: the twelve
    // columns fit a 1366-pixel screen without a horizontal scroll bar.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(StationGridModel::LoginName, QHeaderView::Stretch);
    horizontalHeader()->setStretchLastSection(false);

    connect(m_buttons, &GridCellDelegate::buttonClicked, this,
            &StationGrid::columnButtonClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model.setCurrentRow(current.row()); });
    connect(&m_model, &StationGridModel::currentStationChanged, this, &StationGrid::showCursorRow);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &StationGrid::showCursorRow);
    showCursorRow();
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

void StationGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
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
    const int column = current.isValid() ? current.column() : 0;
    setCurrentIndex(m_model.index(row, column));
}

} // namespace kuv
