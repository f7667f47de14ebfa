#include "server/people/administratorsview.h"

#include "common/passwordhash.h"
#include "server/core/db/sqlrunner.h"

namespace {

const QString SELECT_EVERYONE =
    QStringLiteral("SELECT PASSWORD, USERNAME FROM USERS ORDER BY USERNAME");
const QString SELECT_OWN_ROW =
    QStringLiteral("SELECT PASSWORD, USERNAME FROM USERS WHERE USERNAME = ? ORDER BY USERNAME");

// Optimistic locking: the row is written only if it still holds what was read.
const QString UPDATE_PASSWORD =
    QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE USERNAME = ? AND PASSWORD = ?");
const QString UPDATE_NULL_PASSWORD =
    QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE USERNAME = ? AND PASSWORD IS NULL");

} // namespace

AdministratorsView::AdministratorsView(const QSqlDatabase &cafe, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cafe(cafe)
{
}

bool AdministratorsView::openEveryone(QString *error)
{
    return open(SELECT_EVERYONE, {}, error);
}

bool AdministratorsView::openOwnRow(const QString &userName, QString *error)
{
    return open(SELECT_OWN_ROW, {userName}, error);
}

bool AdministratorsView::open(const QString &sql, const QVariantList &values, QString *error)
{
    beginResetModel();
    m_rows.clear();
    auto query = runQuery(m_cafe, sql, values, error);
    if (query) {
        while (query->next())
            m_rows.append({query->value(1).toString(), query->value(0)});
    }
    m_currentRow = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
    return query.has_value();
}

void AdministratorsView::setCurrentRow(int row)
{
    if (row >= 0 && row < m_rows.size())
        m_currentRow = row;
}

std::optional<int> AdministratorsView::findMatch(const QString &userName,
                                                 const QString &password) const
{
    return findMatchIn(m_rows, userName, password);
}

std::optional<int> AdministratorsView::findMatchIn(const QList<AdministratorRow> &rows,
                                                   const QString &userName, const QString &password)
{
    const QString name = userName.trimmed();
    const QString typed = password.trimmed();
    for (int row = 0; row < rows.size(); ++row) {
        const AdministratorRow &admin = rows.at(row);
        if (admin.password.isNull() || admin.userName.trimmed() != name)
            continue;
        if (verifyPassword(admin.password.toString().trimmed(), typed))
            return row;
    }
    return std::nullopt;
}

bool AdministratorsView::holdsClearText(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    return holdsClearText(m_rows.at(row));
}

bool AdministratorsView::holdsClearText(const AdministratorRow &row)
{
    return !row.password.isNull() && !isPasswordHash(row.password.toString().trimmed());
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
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const qsizetype row = m_rows.indexOf(was);
    if (row < 0)
        return fail(QStringLiteral("the administrator was changed or removed meanwhile"));
    if (hash.isEmpty())
        return fail(QStringLiteral("the password could not be hashed"));

    AdministratorRow &admin = m_rows[row];
    const bool wasNull = admin.password.isNull();
    QVariantList values = {hash, admin.userName};
    if (!wasNull)
        values.append(admin.password.toString());
    auto query = runQuery(m_cafe, wasNull ? UPDATE_NULL_PASSWORD : UPDATE_PASSWORD, values, error);
    if (!query)
        return false;
    if (query->numRowsAffected() < 1)
        return fail(QStringLiteral("the administrator was changed or removed meanwhile"));
    admin.password = hash;
    return true;
}

int AdministratorsView::rowCount(const QModelIndex &parent) const
{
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
