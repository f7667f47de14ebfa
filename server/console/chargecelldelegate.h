#pragma once

#include <QStyledItemDelegate>

namespace kuv {

class OtherChargesModel;

// The cell editor of the other-charges grid: while the operator types, a refused negative
// number is replaced at once by the cell's previous figure; the finished text goes to the
// model, which works out what it implies.
class ChargeCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ChargeCellDelegate(OtherChargesModel &model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    OtherChargesModel &m_model;
};

} // namespace kuv
