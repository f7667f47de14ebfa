#pragma once

#include "server/tickets/tickettable.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>

namespace kuv {

// The café's tickets as the Tickets panel lists them, newest sale first: "Ticket", "Minutes
// Left", "Minutes Sold", "Price", "Sold", "Sold By", "Expires" and "In Use On". Never the PIN.
class TicketsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number = 0, MinutesLeft, MinutesSold, Price, SoldAt, SoldBy, Expires, Station, COLUMN_COUNT };

    explicit TicketsModel(const QSqlDatabase &cafe, QObject *parent = nullptr);

    bool refresh(QString *error = nullptr);
    const QList<TicketRecord> &tickets() const { return m_tickets; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QSqlDatabase m_cafe;
    QList<TicketRecord> m_tickets;
};

} // namespace kuv
