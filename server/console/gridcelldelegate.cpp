/*
 * Draws cells with an optional drop-down button, reports clicks on it and limits the typing length
 * per column. buttonRect is the shared geometry: paint draws the button there and editorEvent
 * tests the mouse against it, so what is seen and what reacts stay the same. Cells in columns
 * without a button go through the standard delegate.
 */
#include "server/console/gridcelldelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace kuv {

namespace {

constexpr int BUTTON_MAX_WIDTH = 18;

} // namespace

GridCellDelegate::GridCellDelegate(QList<int> buttonColumns, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_buttonColumns(std::move(buttonColumns))
{
}

// The button is as wide as the cell is high, up to BUTTON_MAX_WIDTH. A cell with x from 0 to 99
// and height 24 gets a button from 82 to 99; at height 12 it runs from 88 to 99. The + 1 is needed
// because QRect::right() is the last pixel inside the rectangle.
QRect GridCellDelegate::buttonRect(const QRect &cell)
{
    const int width = qMin(BUTTON_MAX_WIDTH, cell.height());
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Adds the full maximum width, so in a low cell with a narrower button a little room is left
    // over.
    if (hasButton(index.column()))
        size.rwidth() += BUTTON_MAX_WIDTH;
    return size;
}

void GridCellDelegate::setMaxLength(int column, int length)
{
    // Entries are appended, not replaced. createEditor goes through the whole list, so for a
    // column set twice the later length wins.
    m_maxLengths.append({column, length});
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!hasButton(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    // The text ends one pixel before the button, at 81 in a cell whose button starts at 82.
    text.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionToolButton button;
    button.rect = buttonRect(option.rect);
    button.state = option.state | QStyle::State_Raised;
    button.arrowType = Qt::DownArrow;
    button.features = QStyleOptionToolButton::Arrow;
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    // An option may come without a widget; the application's style then draws the button.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawComplexControl(QStyle::CC_ToolButton, &button, painter, option.widget);
}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors of another kind than a line edit, such as a spin box, get no limit.
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        for (const auto &[column, length] : m_maxLengths) {
            if (column == index.column())
                line->setMaxLength(length);
        }
    }
    return editor;
}

bool GridCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const bool click = event->type() == QEvent::MouseButtonRelease;
    if (hasButton(index.column()) && (click || event->type() == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The left button alone counts; other mouse buttons and clicks beside the drop-down go to
        // the standard handling.
        if (mouse->button() == Qt::LeftButton
            && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            // A double click on the button is two clicks on it, never the start of an edit.
            if (click)
                Q_EMIT buttonClicked(index.column(), mouse->globalPosition().toPoint());
            // True tells the view that the event is used up, so it does not open an editor for it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace kuv
