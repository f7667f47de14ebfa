/*
 * Shows the ticket rows of the café database as a read-only table. refresh() copies them into
 * memory, and the view's calls are answered from that copy, so a change in the database appears
 * only after the next refresh().
 */
#include "server/tickets/ticketsmodel.h"

#include "common/numbermask.h"

namespace kuv {

namespace {

// In the order of the Column enum, which indexes this array; a new column needs its heading at the
// same position.
const char *const HEADINGS[] = {"Ticket", "Minutes Left", "Minutes Sold", "Price",
                                "Sold", "Sold By", "Expires", "In Use On"};

} // namespace

TicketsModel::TicketsModel(const QSqlDatabase &cafe, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cafe(cafe)
{
}

bool TicketsModel::refresh(QString *error)
{
    // An empty condition reads every ticket. When the read fails the table becomes empty rather
    // than keeping old rows, and the result is false.
    const auto read = TicketTable::read(m_cafe, QString(), {}, error);
    beginResetModel();
    m_tickets = read.value_or(QList<TicketRecord>());
    endResetModel();
    return read.has_value();
}

int TicketsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_tickets.size());
}

int TicketsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant TicketsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tickets.size() || role != Qt::DisplayRole)
        return {};
    const TicketRecord &ticket = m_tickets.at(index.row());
    switch (index.column()) {
    case Number:
        return ticket.number;
    case MinutesLeft:
        return formatNumber(ticket.minutesLeft, NumberMask::ThousandsWhole);
    case MinutesSold:
        return formatNumber(ticket.minutesSold, NumberMask::ThousandsWhole);
    case Price:
        return formatNumber(ticket.price, NumberMask::Fixed2);
    case SoldAt:
        return ticket.soldAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case SoldBy:
        return ticket.soldBy;
    case Expires:
        return ticket.expires.isValid() ? ticket.expires.toString(Qt::ISODate) : QString();
    // Station is the one column left for this case; it is empty while the ticket is free.
    default:
        return ticket.station;
    }
}

QVariant TicketsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < COLUMN_COUNT)
        return QString::fromLatin1(HEADINGS[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kuv
