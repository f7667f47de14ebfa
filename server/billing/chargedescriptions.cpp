/*
 * Presents a list of descriptions and prices to Qt views as a table of two columns. A subclass
 * reads its source in requery and hands the result to setEntries, which either resets the model or
 * only reports changed cells.
 */
#include "server/billing/chargedescriptions.h"

#include "common/numbermask.h"
#include "server/billing/plainnumber.h"

namespace kuv {

namespace {

// Compares by position, so the same ids in another order count as different.
bool sameIds(const QList<ChargeDescription> &a, const QList<ChargeDescription> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id != b.at(i).id)
            return false;
    }
    return true;
}

} // namespace

int ChargeDescriptions::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int ChargeDescriptions::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ChargeDescriptions::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ChargeDescription &entry = m_entries.at(index.row());
    const bool price = index.column() == UnitPriceColumn;
    switch (role) {
    case Qt::DisplayRole:
        return price ? entry.unitPrice.text(NumberMask::Fixed2) : entry.description;
    case Qt::EditRole:
        return price ? entry.unitPrice.plainText() : entry.description;
    case Qt::TextAlignmentRole:
        return price ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant ChargeDescriptions::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == UnitPriceColumn ? QStringLiteral("Unit Price") : QStringLiteral("Description");
}

void ChargeDescriptions::setEntries(const QList<ChargeDescription> &entries)
{
    // A reset makes views lose their current cell, so it is done only when the ids, their order or
    // their number differ.
    if (!sameIds(m_entries, entries)) {
        beginResetModel();
        m_entries = entries;
        endResetModel();
        return;
    }
    // Same ids, but texts and prices may be new, so the whole table is reported as changed. An
    // empty list has no last row to name.
    m_entries = entries;
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

} // namespace kuv
