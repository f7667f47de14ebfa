#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <optional>

namespace kuv {

// A table model over a list of rows that each carry a key. Re-reading keeps every row by its
// key while no key is gone: rows that moved are moved (a layout change that carries the
// view's current cell, selection and open editor along with their row), new rows are
// inserted, and only the cells whose text changed are announced. So a grid's current row,
// and a cell the operator is typing into, stay on their row across the periodic re-reads,
// even when a re-read sorts the rows differently. A re-read without some of the rows resets
// the model. Subclasses show the rows through data(); its texts tell which cells changed.
template<typename Row, typename Key>
class KeyedTableModel : public QAbstractTableModel
{
public:
    using KeyOf = Key (*)(const Row &);

    KeyedTableModel(KeyOf keyOf, QObject *parent)
        : QAbstractTableModel(parent)
        , m_keyOf(keyOf)
    {
    }

    const QList<Row> &rows() const { return m_rows; }

    // The row that holds `key` now, or -1.
    int rowOfKey(const Key &key) const
    {
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (m_keyOf(m_rows.at(row)) == key)
                return int(row);
        }
        return -1;
    }

protected:
    void replaceRows(const QList<Row> &read)
    {
        // Rows read into an empty model are inserted, not reset: a view's cursor on a
        // subclass's line for a new row stays with that line.
        if (!keysOf(read).contains(keysOf(m_rows))) {
            beginResetModel();
            m_rows = read;
            endResetModel();
            return;
        }
        orderAs(read);
        insertRowsOf(read);
        // The same keys in the same order now: only cells may differ.
        const QList<QVariantList> before = shownCells(0, int(m_rows.size()));
        m_rows = read;
        announceChangedCells(0, before);
    }

    void replaceRow(int row, const Row &read)
    {
        const QList<QVariantList> before = shownCells(row, row + 1);
        m_rows[row] = read;
        announceChangedCells(row, before);
    }

    QList<Row> m_rows;

private:
    QList<QVariantList> shownCells(int first, int end) const
    {
        QList<QVariantList> cells;
        for (int row = first; row < end; ++row) {
            QVariantList shown;
            for (int column = 0; column < this->columnCount(); ++column)
                shown.append(this->data(this->index(row, column), Qt::DisplayRole));
            cells.append(shown);
        }
        return cells;
    }

    // Only the cells whose text changed are announced, in runs along each row: a view puts
    // the model's value into an open editor of an announced cell, which would throw away what
    // the operator is typing into a cell that did not change.
    void announceChangedCells(int first, const QList<QVariantList> &before)
    {
        const QList<QVariantList> after = shownCells(first, first + int(before.size()));
        for (int i = 0; i < before.size(); ++i) {
            int runStart = -1;
            const int columns = int(after.at(i).size());
            for (int column = 0; column <= columns; ++column) {
                const bool changed =
                    column < columns && before.at(i).value(column) != after.at(i).at(column);
                if (changed && runStart < 0)
                    runStart = column;
                if (!changed && runStart >= 0) {
                    Q_EMIT this->dataChanged(this->index(first + i, runStart),
                                             this->index(first + i, column - 1));
                    runStart = -1;
                }
            }
        }
    }

    QSet<Key> keysOf(const QList<Row> &rows) const
    {
        QSet<Key> keys;
        for (const Row &row : rows)
            keys.insert(m_keyOf(row));
        return keys;
    }

    // Puts the rows held (all of them keys of `read`) into the order they have in `read`.
    void orderAs(const QList<Row> &read)
    {
        QHash<Key, int> heldRow;
        for (int row = 0; row < m_rows.size(); ++row)
            heldRow.insert(m_keyOf(m_rows.at(row)), row);
        QList<Row> ordered;
        for (const Row &row : read) {
            const auto held = heldRow.constFind(m_keyOf(row));
            if (held != heldRow.cend())
                ordered.append(m_rows.at(*held));
        }
        bool same = true;
        for (qsizetype row = 0; row < m_rows.size() && same; ++row)
            same = m_keyOf(m_rows.at(row)) == m_keyOf(ordered.at(row));
        if (same)
            return;

        Q_EMIT this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Indexes past the rows (a subclass's line for a new row) stay where they are.
        const QModelIndexList from = this->persistentIndexList();
        QList<std::optional<Key>> keysFrom;
        for (const QModelIndex &index : from)
            keysFrom.append(index.row() < m_rows.size()
                                ? std::optional<Key>(m_keyOf(m_rows.at(index.row())))
                                : std::nullopt);
        m_rows = ordered;
        QModelIndexList to;
        for (qsizetype i = 0; i < from.size(); ++i) {
            const int row = keysFrom.at(i) ? rowOfKey(*keysFrom.at(i)) : from.at(i).row();
            to.append(this->index(row, from.at(i).column()));
        }
        this->changePersistentIndexList(from, to);
        Q_EMIT this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Inserts the rows of `read` not held yet; the rows held are in `read`'s order already.
    void insertRowsOf(const QList<Row> &read)
    {
        const QSet<Key> held = keysOf(m_rows);
        int row = 0;
        while (row < read.size()) {
            if (held.contains(m_keyOf(read.at(row)))) {
                ++row;
                continue;
            }
            int end = row;
            while (end < read.size() && !held.contains(m_keyOf(read.at(end))))
                ++end;
            beginInsertRows(QModelIndex(), row, end - 1);
            for (int added = row; added < end; ++added)
                m_rows.insert(added, read.at(added));
            endInsertRows();
            row = end;
        }
    }

    KeyOf m_keyOf;
};

} // namespace kuv
