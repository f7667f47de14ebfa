/*
 * Reads USERS rows, checks a typed name and password against them, and replaces a stored password
 * with a hash. Reading and writing need the database connection, while findMatch and checkPassword
 * work only on rows already in memory, so a slow check can run elsewhere in between. The row as it
 * was read travels along in the verdict, and storeHashOf passes it to writeHash, whose UPDATE uses
 * it to notice a change made in the meantime.
 */
#include "server/people/administratorpasswords.h"

#include "common/passwordhash.h"
#include "server/core/db/sqlrunner.h"
#include "server/people/unknownnamecheck.h"

namespace kuv {

namespace {

const QString SELECT_EVERYONE =
    QStringLiteral("SELECT PASSWORD, USERNAME FROM USERS ORDER BY USERNAME");
const QString SELECT_OWN_ROW =
    QStringLiteral("SELECT PASSWORD, USERNAME FROM USERS WHERE USERNAME = ? ORDER BY USERNAME");

// Optimistic locking: the row is written only if it still holds what was read.
const QString UPDATE_PASSWORD =
    QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE USERNAME = ? AND PASSWORD = ?");
// In SQL, PASSWORD = NULL is never true, so a row without a password needs a statement of its own.
const QString UPDATE_NULL_PASSWORD =
    QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE USERNAME = ? AND PASSWORD IS NULL");

Result<QList<AdministratorRow>> readRows(const QSqlDatabase &cafe, const QString &sql,
                                         const QVariantList &values)
{
    auto query = runQuery(cafe, sql, values);
    if (!query)
        return failureOf(query);
    QList<AdministratorRow> rows;
    while (query->next())
        rows.append({query->value(1).toString(), query->value(0)});
    return rows;
}

} // namespace

namespace AdministratorPasswords {

Result<QList<AdministratorRow>> readEveryone(const QSqlDatabase &cafe)
{
    return readRows(cafe, SELECT_EVERYONE, {});
}

Result<QList<AdministratorRow>> readOwnRow(const QSqlDatabase &cafe, const QString &userName)
{
    return readRows(cafe, SELECT_OWN_ROW, {userName});
}

std::optional<int> findMatch(const QList<AdministratorRow> &rows, const QString &userName,
                             const QString &password)
{
    const QString name = userName.trimmed();
    const QString typed = password.trimmed();
    bool checked = false;
    // Several rows can share a name once trimmed, so a failed verification moves on to the next
    // row instead of ending the search.
    for (int row = 0; row < rows.size(); ++row) {
        const AdministratorRow &admin = rows.at(row);
        if (admin.password.isNull() || admin.userName.trimmed() != name)
            continue;
        checked = true;
        if (verifyPassword(admin.password.toString().trimmed(), typed))
            return row;
    }
    // Still unchecked here means no row of that name holds a password; a wrong password for a
    // known name has already been through verifyPassword.
    if (!checked)
        checkAgainstNobody(typed);
    return std::nullopt;
}

bool holdsClearText(const AdministratorRow &row)
{
    // Whatever is not recognised as a hash counts as clear text, an empty string included; only
    // Null is left out.
    return !row.password.isNull() && !isPasswordHash(row.password.toString().trimmed());
}

Result<void> writeHash(const QSqlDatabase &cafe, const AdministratorRow &was, const QString &hash)
{
    // Stops before the UPDATE, so a failed hashing cannot blank the stored password.
    if (hash.isEmpty())
        return Failure{QStringLiteral("the password could not be hashed")};
    const bool wasNull = was.password.isNull();
    // The order follows the placeholders: new hash, name, then old password. Name and old password
    // go in untrimmed, because the WHERE clause compares them with the stored text.
    QVariantList values = {hash, was.userName};
    if (!wasNull)
        values.append(was.password.toString());
    auto query = runQuery(cafe, wasNull ? UPDATE_NULL_PASSWORD : UPDATE_PASSWORD, values);
    if (!query)
        return failureOf(query);
    // An UPDATE that finds no row is no SQL error, so the count is what reveals a lost race.
    if (query->numRowsAffected() < 1)
        return Failure{QStringLiteral("the administrator was changed or removed meanwhile")};
    return {};
}

PasswordVerdict checkPassword(const QList<AdministratorRow> &rows, const QString &userName,
                              const QString &password)
{
    PasswordVerdict verdict;
    const std::optional<int> row = findMatch(rows, userName, password);
    verdict.matched = row.has_value();
    if (row && holdsClearText(rows.at(*row))) {
        verdict.clearTextRow = rows.at(*row);
        verdict.hash = hashPassword(password.trimmed());
    }
    return verdict;
}

Result<void> storeHashOf(const QSqlDatabase &cafe, const PasswordVerdict &verdict)
{
    // Nothing to store counts as success, also when hashing gave an empty result: the clear text
    // then stays until a later login.
    if (!verdict.clearTextRow || verdict.hash.isEmpty())
        return {};
    return writeHash(cafe, *verdict.clearTextRow, verdict.hash);
}

} // namespace AdministratorPasswords

} // namespace kuv
