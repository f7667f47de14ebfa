#include "server/stations/ratesmodel.h"

#include "common/numbermask.h"
#include "common/rounding.h"
#include "common/numbertext.h"
#include "server/core/activitylog.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/stationslog.h"

namespace kuv {

namespace {

qint64 rateKey(const Rates::NamedRate &rate)
{
    return rate.id;
}

const QString RATE_EXPECTED = QStringLiteral("Rates takes money per hour as a number, like 20.00.");

// What a typed cell stores: the description cut to its column's width, the rate as money;
// nothing for a rate that is not a number.
std::optional<QVariant> storedValue(int column, const QString &text)
{
    // A long description is cut, not refused, so this column accepts whatever is typed, an empty
    // text included.
    if (column == RatesModel::Description)
        return text.left(RatesModel::DESCRIPTION_MAX_LENGTH);
    if (const std::optional<double> rate = numberFromText(text))
        return roundCurrency(*rate);
    return std::nullopt;
}

} // namespace

RatesModel::RatesModel(const QSqlDatabase &cafe, RatesEditing editing, QObject *parent)
    : KeyedTableModel(rateKey, parent)
    , m_cafe(cafe)
    , m_editing(editing)
{
}

bool RatesModel::refresh(QString *error)
{
    // A failed read returns before the rows are replaced, so the grid keeps the lines it had.
    const std::optional<QList<Rates::NamedRate>> read = Rates::namedRates(m_cafe, error);
    if (!read)
        return false;
    replaceRows(*read);
    return true;
}

std::optional<Rates::NamedRate> RatesModel::rateAt(int row) const
{
    // The empty line's index equals m_rows.size(), so it yields nothing here, and data() leaves
    // its cells blank without a case of its own.
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

int RatesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // With three rates an editable grid has four lines and a read-only one three; with none, the
    // editable grid still offers its empty line.
    return int(m_rows.size()) + (m_editing == RatesEditing::Editable ? 1 : 0);
}

int RatesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant RatesModel::data(const QModelIndex &index, int role) const
{
    const std::optional<Rates::NamedRate> rate = rateAt(index.row());
    if (!rate || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == Description)
        return rate->description;
    return role == Qt::DisplayRole ? rate->rate.text(NumberMask::Fixed2) : rate->rate.plainText();
}

QVariant RatesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == Description)
            return QStringLiteral("Description");
        if (section == Rate)
            return QStringLiteral("Rates");
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section == m_rows.size())
        return QStringLiteral("*"); // the line that adds a rate
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RatesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && m_editing == RatesEditing::Editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RatesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_editing != RatesEditing::Editable
        || index.column() >= COLUMN_COUNT)
        return false;
    const QString text = value.toString();
    const std::optional<QVariant> stored = storedValue(index.column(), text);
    if (!stored) {
        Q_EMIT refused(notANumberMessage(text, RATE_EXPECTED));
        return false;
    }
    QString error;
    const bool existing = index.row() < m_rows.size();
    const qint64 id = existing ? m_rows.at(index.row()).id : 0;
    const bool written = existing ? write(index.row(), index.column(), *stored, &error)
                                  : addRate(index.column(), *stored, &error);
    if (!written)
        qCWarning(lcStations) << "rate not written:" << error;
    // Re-read so the grid shows the rates as stored, on the line it stood on.
    refresh();
    if (written && !existing)
        stayOnAddedRate(index.row());
    if (written)
        logWritten(existing ? rowOfKey(id) : int(m_rows.size()) - 1, id);
    return written;
}

bool RatesModel::write(int row, int column, const QVariant &stored, QString *error)
{
    // A column name cannot be bound as a parameter, so each column has its own statement. What is
    // not Description is written as the rate; setData has checked the column's range before.
    const QString sql = column == Description
                            ? QStringLiteral("UPDATE RATES SET DESCRIPT = ? WHERE ID = ?")
                            : QStringLiteral("UPDATE RATES SET RATE = ? WHERE ID = ?");
    return succeeded(runStatement(m_cafe, sql, {stored, m_rows.at(row).id}), error);
}

bool RatesModel::addRate(int column, const QVariant &stored, QString *error)
{
    // A new rate's other cell starts as an empty description or a rate of 0.
    const QVariant description = column == Description ? stored : QVariant(QString());
    const QVariant rate = column == Rate ? stored : QVariant(0.0);
    return succeeded(runStatement(m_cafe, QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES (?, ?)"),
                                  {description, rate}), error);
}

// The re-read put the new rate where the line for new rates was and moved that line, with the
// grid's cursor, one down; the cursor goes back to the rate it was typed into, so a Tab takes
// the operator to the new rate's other cell.
void RatesModel::stayOnAddedRate(int row)
{
    if (row + 1 != m_rows.size())
        return;
    Q_EMIT layoutAboutToBeChanged();
    for (const QModelIndex &moved : persistentIndexList()) {
        if (moved.row() == row + 1)
            changePersistentIndex(moved, index(row, moved.column()));
    }
    Q_EMIT layoutChanged();
}

void RatesModel::logWritten(int row, qint64 id)
{
    const std::optional<Rates::NamedRate> rate = rateAt(row);
    if (!m_log || !rate)
        return;
    m_log->LogWindow((id == 0 ? QStringLiteral("Rate added -> ") : QStringLiteral("Rate changed -> "))
                     + rate->description + QLatin1Char(' ')
                     + rate->rate.text(NumberMask::Fixed2));
}

} // namespace kuv
