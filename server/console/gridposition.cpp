/*
 * Remembers the current cell just before a model reset and sets it again just after, since a reset
 * clears the view's current index.
 */
#include "server/console/gridposition.h"

#include <QAbstractItemView>
#include <QPersistentModelIndex>

#include <memory>

namespace kuv {

void keepCurrentCellAcrossResets(QAbstractItemView &view)
{
    QAbstractItemModel *model = view.model();
    if (!model)
        return;
    // Shared by both lambdas, which outlive this call; x holds the column, y the row, and -1 means
    // no current cell.
    auto remembered = std::make_shared<QPoint>(-1, -1);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &view, [&view, remembered] {
        const QModelIndex current = view.currentIndex();
        *remembered = current.isValid() ? QPoint(current.column(), current.row()) : QPoint(-1, -1);
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, [&view, model, remembered] {
        if (remembered->y() < 0 || model->rowCount() == 0)
            return;
        // With row 9 remembered and 5 rows after the reset, the cursor goes to row 4.
        const int row = qMin(remembered->y(), model->rowCount() - 1);
        const int column = qMin(remembered->x(), model->columnCount() - 1);
        view.setCurrentIndex(model->index(row, column));
    });
}

} // namespace kuv
