/*
 * Serves a Qt grid from m_lines, an in-memory copy of the café's schedule rows, followed by one
 * extra row backed by m_draft. refresh fills the copy and has to run before stored lines appear.
 * After that every edit enters through setData, which turns the text into a stored value or a
 * refusal and passes it on to remove, write or draft. These change the database first and m_lines
 * second, so a failed statement leaves the copy as it was.
 */
#include "server/stations/rateschedulemodel.h"

#include "common/numbermask.h"
#include "common/numbertext.h"
#include "common/rounding.h"
#include "server/core/activitylog.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/rateschedule.h"
#include "server/stations/stationslog.h"

#include <algorithm>
#include <variant>

namespace kuv {

namespace {

// Both arrays are indexed by the Column enum, so their order has to follow Days, From, To, Rate.
const char *const HEADINGS[] = {"Days", "From", "To", "Rate/Hour"};
const char *const COLUMN_NAMES[] = {"DAYS", "FROMTIME", "TOTIME", "RATE"};

const QString DAYS_EXPECTED
    = QStringLiteral("Days takes the days of the week as digits, 1 for Monday to 7 for Sunday, like 12345.");
const QString TIME_EXPECTED = QStringLiteral("From and To take a time of day as HH:MM, like 08:00.");
const QString RATE_EXPECTED = QStringLiteral("Rate/Hour takes money per hour as a number, like 20.00.");

// What a typed cell stores, or the message that refuses it.
std::variant<QVariant, QString> storedValue(int column, const QString &text)
{
    // Text is parsed and written back in its stored form, so days typed as "531" are stored as
    // "135". Values are wrapped in QVariant explicitly because a bare QString in the result means
    // a refusal.
    switch (column) {
    case RateScheduleModel::Days:
        if (const auto days = parseDays(text))
            return QVariant(daysText(*days));
        return DAYS_EXPECTED;
    case RateScheduleModel::From:
    case RateScheduleModel::To:
        if (const auto time = parseTimeOfDay(text))
            return QVariant(timeOfDayText(*time));
        return TIME_EXPECTED;
    default:
        // The rate is rounded to currency precision before it is stored, so the grid and the table
        // hold the same amount.
        if (const auto rate = numberFromText(text))
            return QVariant(roundCurrency(*rate));
        return notANumberMessage(text, RATE_EXPECTED);
    }
}

} // namespace

RateScheduleModel::RateScheduleModel(const QSqlDatabase &cafe, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cafe(cafe)
{
}

bool RateScheduleModel::refresh(QString *error)
{
    // The café's own lines; a zone's lines are its own (a database from before zones has
    // only the café's).
    const QString cafeLines = columnExists(m_cafe, QStringLiteral("RATESCHEDULE"), QStringLiteral("ZONE"))
        ? QStringLiteral("WHERE ZONE IS NULL OR ZONE = 0 ")
        : QString();
    // The texts are taken as they stand, without parsing, so a line that RateSchedule leaves out
    // as unreadable still shows here and can be corrected.
    auto query = runQuery(m_cafe,
                          QStringLiteral("SELECT ID, DAYS, FROMTIME, TOTIME, RATE FROM RATESCHEDULE ")
                              + cafeLines + QStringLiteral("ORDER BY ID"));
    if (!succeeded(query, error))
        return false;
    QList<Line> lines;
    while (query->next()) {
        lines.append(Line{query->value(0).toLongLong(), query->value(1).toString(),
                          query->value(2).toString(), query->value(3).toString(),
                          Money::fromStored(query->value(4).toDouble())});
    }
    // Reached only once the query has succeeded, so a failed refresh keeps the old lines. m_draft
    // is not touched: cells typed into the new line survive a refresh.
    beginResetModel();
    m_lines = lines;
    endResetModel();
    return true;
}

int RateScheduleModel::rowCount(const QModelIndex &parent) const
{
    // The extra row is the line for a new period. A valid parent has no rows, as the table is
    // flat.
    return parent.isValid() ? 0 : int(m_lines.size()) + 1;
}

int RateScheduleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant RateScheduleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= COLUMN_COUNT
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() < m_lines.size())
        return cell(m_lines.at(index.row()), index.column(), role);
    // A held cell goes through a temporary Line, so it is formatted just as it will be once
    // stored.
    if (index.row() == m_lines.size() && m_draft.at(index.column())) {
        Line typed;
        setCell(typed, index.column(), *m_draft.at(index.column()));
        return cell(typed, index.column(), role);
    }
    return {};
}

QVariant RateScheduleModel::cell(const Line &line, int column, int role)
{
    switch (column) {
    case Days:
        return line.days;
    case From:
        return line.from;
    case To:
        return line.to;
    default:
        // The display shows two fixed decimals, while the editor opens with the plain number.
        return role == Qt::DisplayRole ? line.rate.text(NumberMask::Fixed2) : line.rate.plainText();
    }
}

void RateScheduleModel::setCell(Line &line, int column, const QVariant &stored)
{
    switch (column) {
    case Days:
        line.days = stored.toString();
        break;
    case From:
        line.from = stored.toString();
        break;
    case To:
        line.to = stored.toString();
        break;
    default:
        line.rate = Money::fromStored(stored.toDouble());
    }
}

QVariant RateScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < COLUMN_COUNT)
        return QString::fromLatin1(HEADINGS[section]);
    if (orientation == Qt::Vertical && section == m_lines.size())
        return QStringLiteral("*"); // the line that adds a period
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RateScheduleModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RateScheduleModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A row equal to the number of lines is the new line and is accepted; anything beyond it is
    // not.
    if (role != Qt::EditRole || !index.isValid() || index.column() >= COLUMN_COUNT
        || index.row() > m_lines.size())
        return false;
    const QString text = value.toString().trimmed();
    const bool existing = index.row() < m_lines.size();
    // Leaving a cell of the new line empty is not an error, so it ends here without a refusal
    // message. A cell already held keeps its value.
    if (!existing && text.isEmpty())
        return false;
    QString error;
    bool written = false;
    // Tested before storedValue, which would refuse an empty Days text.
    if (existing && index.column() == Days && text.isEmpty()) {
        written = remove(index.row(), &error);
    } else {
        const auto stored = storedValue(index.column(), text);
        if (const QString *message = std::get_if<QString>(&stored)) {
            Q_EMIT refused(*message);
            return false;
        }
        const QVariant &cell = std::get<QVariant>(stored);
        written = existing ? write(index.row(), index.column(), cell, &error)
                           : draft(index.column(), cell, &error);
    }
    // The log entry here covers stored lines only; draft logs a new line itself, once it is whole.
    if (!written)
        qCWarning(lcStations) << "rate schedule not written:" << error;
    else if (m_log && existing)
        m_log->LogWindow(QStringLiteral("Rate schedule changed -> ") + QString::fromLatin1(HEADINGS[index.column()])
                         + QLatin1Char(' ') + text);
    return written;
}

bool RateScheduleModel::write(int row, int column, const QVariant &stored, QString *error)
{
    // A column name cannot be a bound value, so it is put into the text from the fixed
    // COLUMN_NAMES; the typed value and the key are bound.
    if (!succeeded(runStatement(m_cafe,
                                QStringLiteral("UPDATE RATESCHEDULE SET %1 = ? WHERE ID = ?")
                                    .arg(QLatin1String(COLUMN_NAMES[column])),
                                {stored, m_lines.at(row).id}), error))
        return false;
    setCell(m_lines[row], column, stored);
    Q_EMIT dataChanged(index(row, column), index(row, column));
    return true;
}

bool RateScheduleModel::remove(int row, QString *error)
{
    if (!succeeded(runStatement(m_cafe, QStringLiteral("DELETE FROM RATESCHEDULE WHERE ID = ?"),
                                {m_lines.at(row).id}), error))
        return false;
    // The view must be told before and after the line leaves m_lines, and only when the DELETE has
    // succeeded.
    beginRemoveRows(QModelIndex(), row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    return true;
}

bool RateScheduleModel::draft(int column, const QVariant &stored, QString *error)
{
    // The index of the new line, taken before the append below; the typed period keeps this index
    // as a stored line.
    const int row = int(m_lines.size());
    // Held before the completeness check, so a failed INSERT leaves all four cells in place and
    // typing any one of them again retries it.
    m_draft[column] = stored;
    Q_EMIT dataChanged(index(row, column), index(row, column));
    // True means the cell was accepted, not that a line was stored. With Days, From and To held,
    // typing Rate is what leads on to the INSERT.
    if (std::any_of(m_draft.cbegin(), m_draft.cend(), [](const auto &typed) { return !typed; }))
        return true;
    Line line;
    QVariantList values;
    for (int typed = 0; typed < COLUMN_COUNT; ++typed) {
        setCell(line, typed, *m_draft.at(typed));
        values.append(*m_draft.at(typed));
    }
    if (!succeeded(runStatement(m_cafe,
                                QStringLiteral("INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE) "
                                               "VALUES (?, ?, ?, ?)"),
                                values), error))
        return false;
    // The line needs its key, because write and remove find the row by ID.
    auto newest = runQuery(m_cafe, QStringLiteral("SELECT MAX(ID) FROM RATESCHEDULE"));
    if (!succeeded(newest, error) || !newest->next())
        return false;
    line.id = newest->value(0).toLongLong();
    // Emptied before the rows are announced, so the new last row does not show the old cells. With
    // 3 stored lines, row is 3, the typed line stays at 3 and the row inserted is 4.
    m_draft = QList<std::optional<QVariant>>(COLUMN_COUNT);
    // The typed line becomes the stored one in place; a new empty line follows it.
    beginInsertRows(QModelIndex(), row + 1, row + 1);
    m_lines.append(line);
    endInsertRows();
    // The typed row now reads from m_lines instead of the draft, so its cells are announced as
    // changed.
    Q_EMIT dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
    if (m_log)
        m_log->LogWindow(QStringLiteral("Rate schedule changed -> ") + line.days + QLatin1Char(' ')
                         + line.from + QLatin1Char('-') + line.to + QLatin1Char(' ')
                         + line.rate.text(NumberMask::Fixed2));
    return true;
}

} // namespace kuv
