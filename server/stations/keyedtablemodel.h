#pragma once

#include <QAbstractTableModel>
#include <QList>

// A table model over a list of rows that each carry a key. Re-reading replaces the rows in
// place while the same keys come back in the same order (only cells change), appends the
// new rows when only rows were added after them, and resets the model otherwise. So a grid's
// current cell, and a cell the operator is typing into, survive the periodic re-reads.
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
        if (read.size() > kept) {
            beginInsertRows(QModelIndex(), kept, int(read.size()) - 1);
            m_rows.append(read.mid(kept));
            endInsertRows();
        }
        for (int row = 0; row < kept; ++row)
            m_rows[row] = read.at(row);
        if (kept > 0)
            Q_EMIT this->dataChanged(this->index(0, 0), this->index(kept - 1, this->columnCount() - 1));
    }

    void replaceRow(int row, const Row &read)
    {
        m_rows[row] = read;
        Q_EMIT this->dataChanged(this->index(row, 0), this->index(row, this->columnCount() - 1));
    }

    QList<Row> m_rows;

private:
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
