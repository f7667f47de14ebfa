/*
 * Presents a bill's unpaid usage records as a read-only table. setRows() replaces the whole list
 * and markAllPaid() changes the paid marks in place, each telling the attached views; data() then
 * formats a record's fields on request, so the records keep their raw values.
 */
#include "server/billing/unpaidusagemodel.h"

#include "common/dateformats.h"
#include "common/numbermask.h"
#include "server/billing/plainnumber.h"
#include "server/stations/usagecharge.h"

#include <QLocale>

namespace kuv {

namespace {

// In the order of the Column enum: headerData() looks a heading up by its column number, so both
// have to change together.
const char *const HEADINGS[] = {"Start", "Actual Used Mins", "Pause Mins", "Rate/Hour", "Amount",
                                "Paid"};
constexpr qint64 MINUTES_PER_HOUR = 60;

} // namespace

void UnpaidUsageModel::setRows(const QList<UnpaidUsage> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void UnpaidUsageModel::markAllPaid()
{
    for (UnpaidUsage &row : m_rows)
        row.paid = true;
    // An empty list has no last row to name in the signal. With 3 rows it covers rows 0 to 2, and
    // just the Paid column.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, Paid), index(rowCount() - 1, Paid));
}

int UnpaidUsageModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below its cells, so a valid parent has 0 children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UnpaidUsageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant UnpaidUsageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const UnpaidUsage &row = m_rows.at(index.row());
    // Paid appears as a check mark only; its display text falls through to the empty default
    // below.
    if (role == Qt::CheckStateRole && index.column() == Paid)
        return row.paid ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() != Start && index.column() != Paid)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Start:
        return startText(row.start);
    case UsedMins:
        return formatNumber(row.usedMins, NumberMask::ThousandsWhole);
    case PauseMins:
        return plainNumber(row.pauseMin);
    case Rate:
        // A rate of 0.25 per minute is shown as 15.00 per hour; a result out of range is shown as
        // 0. Mixed usage has no single rate, so the word stands in for it.
        return row.mixedRate ? UsageCharge::MIXED
                             : row.ratePerMinute.scaled(MINUTES_PER_HOUR, 1).value_or(Money()).text(NumberMask::MoneyPhp);
    case Amount:
        return row.amount.text(NumberMask::MoneyPhp);
    default:
        return {};
    }
}

QVariant UnpaidUsageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check also keeps the lookup inside HEADINGS.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= COLUMN_COUNT)
        return {};
    return QString::fromLatin1(HEADINGS[section]);
}

} // namespace kuv
