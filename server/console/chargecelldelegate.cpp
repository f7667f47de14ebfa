#include "server/console/chargecelldelegate.h"

#include "server/billing/chargeedit.h"
#include "server/billing/otherchargesmodel.h"

#include <QLineEdit>
#include <QPersistentModelIndex>

namespace kuv {

ChargeCellDelegate::ChargeCellDelegate(OtherChargesModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

QWidget *ChargeCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (ChargeColumn(index.column()) != ChargeColumn::Description)
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QPersistentModelIndex cell(index);
    OtherChargesModel *model = &m_model;
    // textEdited fires for the operator's typing only, so the setText() below does not start this
    // check again. The persistent index still names the same cell if rows shift while the editor
    // is open.
    connect(editor, &QLineEdit::textEdited, editor, [model, cell, editor](const QString &text) {
        if (const std::optional<QString> previous = model->refusedNegative(cell, text))
            editor->setText(*previous);
    });
    return editor;
}

void ChargeCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.data(Qt::EditRole).toString());
}

void ChargeCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

} // namespace kuv
