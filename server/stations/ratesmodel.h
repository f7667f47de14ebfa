#pragma once

#include "server/stations/keyedtablemodel.h"
#include "server/stations/rates.h"

#include <QSqlDatabase>

#include <optional>

namespace kuv {

class ActivityLog;

// Whether the operator may type into a rates grid: the Administration tab's rates grid adds
// and edits named rates, the rate selection only offers them.
enum class RatesEditing { ReadOnly, Editable };

// The café's named rates (table RATES) as a grid shows them: "Description" (DESCRIPT) and
// "Rates" (RATE, money per hour, shown "0.00"). An editable model ends with one empty line;
// typing into it adds a rate. Every edit is written at once and the rates are re-read, so
// the grid shows them as stored. A rate that is not a number is refused, with a message.
class RatesModel : public KeyedTableModel<Rates::NamedRate, qint64>
{
    Q_OBJECT
public:
    enum Column { Description = 0, Rate, COLUMN_COUNT };

    // DESCRIPT is text(30).
    static constexpr int DESCRIPTION_MAX_LENGTH = 30;

    RatesModel(const QSqlDatabase &cafe, RatesEditing editing, QObject *parent = nullptr);

    bool refresh(QString *error = nullptr);

    // Each rate written through the grid is logged here, one line each.
    void setLog(ActivityLog *log) { m_log = log; }

    // The named rate on a line; nothing for the empty line of new rates.
    std::optional<Rates::NamedRate> rateAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A typed rate was not a number; `message` tells the operator what the cell expects.
    void refused(const QString &message);

private:
    bool write(int row, int column, const QVariant &stored, QString *error);
    bool addRate(int column, const QVariant &stored, QString *error);
    void logWritten(int row, qint64 id);
    void stayOnAddedRate(int row);

    QSqlDatabase m_cafe;
    RatesEditing m_editing;
    ActivityLog *m_log = nullptr;
};

} // namespace kuv
