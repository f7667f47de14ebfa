#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

// A table model over a list of rows that each carry a key. Re-reading replaces the rows in
// place while the same keys come back in the same order (only cells change), appends the
// new rows when only rows were added after them, and resets the model otherwise. So a grid's
// current cell, and a cell the operator is typing into, survive the periodic re-reads.
// Subclasses show the rows through data(); its texts tell which cells changed.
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

protected:
    void replaceRows(const QList<Row> &read)
    {
        if (!sameKeysFirst(read)) {
            beginResetModel();
            m_rows = read;
            endResetModel();
            return;
        }
        const int kept = int(m_rows.size());
        const QList<QVariantList> before = shownCells(0, kept);
        if (read.size() > kept) {
            beginInsertRows(QModelIndex(), kept, int(read.size()) - 1);
            m_rows.append(read.mid(kept));
            endInsertRows();
        }
        for (int row = 0; row < kept; ++row)
            m_rows[row] = read.at(row);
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

    bool sameKeysFirst(const QList<Row> &read) const
    {
        if (read.size() < m_rows.size())
            return false;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_keyOf(m_rows.at(i)) != m_keyOf(read.at(i)))
                return false;
        }
        return true;
    }

    KeyOf m_keyOf;
};
