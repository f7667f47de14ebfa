/*
 * Holds the opened USERS rows in memory and shows their names as a one-column table. Both ways of
 * opening end in open, which swaps the rows inside a model reset. A password is written to the
 * database first and to the held row second, so the list changes only after the table has.
 */
#include "server/people/administratorsview.h"

#include "common/passwordhash.h"

namespace kuv {

AdministratorsView::AdministratorsView(const QSqlDatabase &cafe, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cafe(cafe)
{
}

bool AdministratorsView::openEveryone(QString *error)
{
    return open(AdministratorPasswords::readEveryone(m_cafe), error);
}

bool AdministratorsView::openOwnRow(const QString &userName, QString *error)
{
    return open(AdministratorPasswords::readOwnRow(m_cafe, userName), error);
}

bool AdministratorsView::open(const Result<QList<AdministratorRow>> &read, QString *error)
{
    // The reset runs for a failed read too, so attached views drop the earlier rows.
    beginResetModel();
    m_rows.clear();
    if (read)
        m_rows.append(*read);
    m_currentRow = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
    return succeeded(read, error);
}

void AdministratorsView::setCurrentRow(int row)
{
    // A row outside the list is ignored and the earlier choice stays.
    if (row >= 0 && row < m_rows.size())
        m_currentRow = row;
}

bool AdministratorsView::writePassword(int row, const QString &plain, QString *error)
{
    if (row < 0 || row >= m_rows.size()) {
        if (error)
            *error = QStringLiteral("no administrator selected");
        return false;
    }
    return writePasswordHash(m_rows.at(row), hashPassword(plain.trimmed()), error);
}

bool AdministratorsView::writePasswordHash(const AdministratorRow &was, const QString &hash, QString *error)
{
    // Searches by name and password together, not by position: the view may have been re-filled
    // while the hash was being made.
    const qsizetype row = m_rows.indexOf(was);
    if (row < 0) {
        if (error)
            *error = QStringLiteral("the administrator was changed or removed meanwhile");
        return false;
    }
    if (!succeeded(AdministratorPasswords::writeHash(m_cafe, was, hash), error))
        return false;
    // Without this the next write would compare against the old password and be refused as changed
    // meanwhile. The column shows only names, so no dataChanged is needed.
    m_rows[row].password = hash;
    return true;
}

int AdministratorsView::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AdministratorsView::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant AdministratorsView::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return {};
    if (role != Qt::DisplayRole)
        return {};
    return m_rows.at(index.row()).userName;
}

QVariant AdministratorsView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return COLUMN_HEADING;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kuv
