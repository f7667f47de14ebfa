/*
 * Shows the INITVAR table as an editable grid with one extra line at the end for a new variable.
 * Edits go straight to the database through setData(), which then calls refresh(), so the rows
 * held are always what was read back and never the typed text itself.
 */
#include "server/stations/globalvariablesmodel.h"

#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "server/stations/stationslog.h"

namespace kuv {

namespace {

QString variableKey(const GlobalVariable &variable)
{
    return variable.id;
}

} // namespace

GlobalVariablesModel::GlobalVariablesModel(const QSqlDatabase &cafe, QObject *parent)
    : KeyedTableModel(variableKey, parent)
    , m_cafe(cafe)
{
}

// A failed query leaves the rows already shown in place. Rows are replaced by key, so the cursor
// can stay on its variable.
bool GlobalVariablesModel::refresh(QString *error)
{
    auto query = runQuery(m_cafe, QStringLiteral("SELECT ID, VAL FROM INITVAR"));
    if (!succeeded(query, error))
        return false;
    QList<GlobalVariable> read;
    while (query->next())
        read.append({query->value(0).toString(), query->value(1)});
    replaceRows(read);
    return true;
}

int GlobalVariablesModel::rowCount(const QModelIndex &parent) const
{
    // The extra one is the new line: with 4 variables there are 5 rows, and row 4 is the empty
    // one.
    return parent.isValid() ? 0 : int(m_rows.size()) + 1;
}

int GlobalVariablesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant GlobalVariablesModel::data(const QModelIndex &index, int role) const
{
    // A row equal to m_rows.size() is let through on purpose, as it is the new line; it must be
    // answered before m_rows.at() is reached.
    if (!index.isValid() || index.row() > m_rows.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (isNewLine(index.row()))
        return QString();
    const GlobalVariable &variable = m_rows.at(index.row());
    return index.column() == Variable ? variable.id : variable.value.toString();
}

QVariant GlobalVariablesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == Variable)
            return QStringLiteral("Variable");
        if (section == Value)
            return QStringLiteral("Value");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GlobalVariablesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return flags;
    const bool newLine = isNewLine(index.row());
    // Exactly one cell per line is editable: the value of an existing variable, or the name on the
    // new line.
    if ((index.column() == Value && !newLine) || (index.column() == Variable && newLine))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GlobalVariablesModel::addVariable(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return false; // nothing typed: no variable
    QString error;
    const bool added = GlobalVariables::add(m_cafe, name, &error);
    if (!added)
        Q_EMIT refused(error);
    // Runs after a refusal too, so the grid shows the stored state either way.
    refresh();
    return added;
}

bool GlobalVariablesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (isNewLine(index.row()))
        return addVariable(value.toString());
    // A reference into m_rows, valid only until refresh() replaces the rows, so its last use has
    // to stay above that call.
    const GlobalVariable &shown = m_rows.at(index.row());
    const QString typed = value.toString();
    // Written only while the row still holds the value the grid showed.
    const auto update =
        shown.value.isNull()
            ? runQuery(m_cafe, QStringLiteral("UPDATE INITVAR SET VAL = ? WHERE ID = ? AND VAL IS NULL"),
                       {typed, shown.id})
            : runQuery(m_cafe, QStringLiteral("UPDATE INITVAR SET VAL = ? WHERE ID = ? AND VAL = ?"),
                       {typed, shown.id, shown.value.toString()});
    // A statement that ran but matched no row counts as not written.
    const bool written = update && update->numRowsAffected() > 0;
    if (written && shown.id == GlobalVariables::CURRENCY)
        GlobalVariables::applyCurrency(m_cafe);
    if (!written)
        qCWarning(lcStations) << "global variable" << shown.id << "not written:"
                              << (update.error().isEmpty() ? QStringLiteral("changed since it was read")
                                                           : update.error());
    refresh();
    return written;
}

} // namespace kuv
