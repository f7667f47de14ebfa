#pragma once

#include "server/billing/unpaidusage.h"

#include <QAbstractTableModel>
#include <QList>

namespace kuv {

// The unpaid usage records of the bill, for the grid `grdUsage`: "Start", "Actual Used
// Mins", "Pause Mins", "Rate/Hour" (the rate charged, "mixed" where the minutes were charged
// at more than one), "Amount" (as Php money) and "Paid". Nothing is typed into it.
class UnpaidUsageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Start = 0, UsedMins, PauseMins, Rate, Amount, Paid, COLUMN_COUNT };

    using QAbstractTableModel::QAbstractTableModel;

    const QList<UnpaidUsage> &rows() const { return m_rows; }
    void setRows(const QList<UnpaidUsage> &rows);
    // After a save: the rows stay listed, marked paid.
    void markAllPaid();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<UnpaidUsage> m_rows;
};

} // namespace kuv
