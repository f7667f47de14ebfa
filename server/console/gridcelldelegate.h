#pragma once

#include <QList>
#include <QStyledItemDelegate>

namespace kuv {

// The cell delegate of the café's grids. It can draw a small drop-down button at the right
// end of the cells of some columns and report a click on it with the column's index, the
// way the station grid offers its quick-access menu and the rate selection (a click
// elsewhere in the cell selects and edits as usual); and it stops typing in the columns
// whose texts are stored with a limited width.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridCellDelegate(QList<int> buttonColumns = {}, QObject *parent = nullptr);

    bool hasButton(int column) const { return m_buttonColumns.contains(column); }
    // Where the button of a cell lies, in the view's viewport.
    static QRect buttonRect(const QRect &cell);

    // Editors of the columns limited to a number of characters stop typing at that length.
    void setMaxLength(int column, int length);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell with a button is wider by the button, so a column sized to its contents shows
    // its text whole beside it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void buttonClicked(int column, const QPoint &globalPos);

private:
    QList<int> m_buttonColumns;
    QList<QPair<int, int>> m_maxLengths;
};

} // namespace kuv
