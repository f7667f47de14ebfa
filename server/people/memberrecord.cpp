#include "server/people/memberrecord.h"

#include "common/passwordhash.h"
#include "server/core/db/sqlrunner.h"

#include <QStringList>

namespace kuv {

namespace {

const QString SELECT_MEMBERS =
    QStringLiteral("SELECT USERNAME, PASSWORD, TIMELEFT, INITIALTIME FROM MEMBERS");

void fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// "USERNAME = ? AND PASSWORD IS NULL AND ..." for the values `row` holds; Null fields are
// tested with IS NULL because "= NULL" matches nothing.
QString rowCondition(const MemberRecord &row, QVariantList &values)
{
    const QList<std::pair<QLatin1String, QVariant>> fields = {
        {QLatin1String("USERNAME"), row.userName},
        {QLatin1String("PASSWORD"), row.password},
        {QLatin1String("TIMELEFT"), row.timeLeft},
        {QLatin1String("INITIALTIME"), row.initialTime},
    };
    QStringList tests;
    for (const auto &[column, value] : fields) {
        // A Null field adds a test but no value, which keeps the placeholders and the bound values
        // equal in number.
        if (value.isNull()) {
            tests.append(column + QLatin1String(" IS NULL"));
        } else {
            tests.append(column + QLatin1String(" = ?"));
            values.append(value);
        }
    }
    return tests.join(QLatin1String(" AND "));
}

QVariantList fieldValues(const MemberRecord &row)
{
    return {row.userName, row.password, row.timeLeft, row.initialTime};
}

} // namespace

namespace MemberTable {

std::optional<QList<MemberRecord>> read(const QSqlDatabase &account, const QString &where,
                                        const QVariantList &values, QString *error)
{
    QString sql = SELECT_MEMBERS;
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    sql += QLatin1String(" ORDER BY USERNAME");
    auto query = runQuery(account, sql, values);
    if (!succeeded(query, error))
        return std::nullopt;
    QList<MemberRecord> rows;
    while (query->next()) {
        // The fields are taken by position in SELECT_MEMBERS. All but the name stay variants, so
        // Null remains distinct from 0 or empty text.
        rows.append({query->value(0).toString(), query->value(1), query->value(2),
                     query->value(3)});
    }
    return rows;
}

bool insert(const QSqlDatabase &account, const MemberRecord &row, QString *error)
{
    return succeeded(runStatement(account,
                                  QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, "
                                                 "INITIALTIME) VALUES (?, ?, ?, ?)"),
                                  fieldValues(row)), error);
}

bool update(const QSqlDatabase &account, const MemberRecord &was, const MemberRecord &now,
            QString *error)
{
    QVariantList values = fieldValues(now);
    // The placeholders of SET come first, so the new values are already in the list when
    // rowCondition appends the old ones. If the old password is Null, four new values and three
    // old ones are bound, seven in all.
    const QString sql = QStringLiteral("UPDATE MEMBERS SET USERNAME = ?, PASSWORD = ?, "
                                       "TIMELEFT = ?, INITIALTIME = ? WHERE ")
                        + rowCondition(was, values);
    auto query = runQuery(account, sql, values);
    if (!succeeded(query, error))
        return false;
    // A statement that matches no row still succeeds in SQL, so only the count reveals a stale
    // `was`. A driver that can't tell the count reports -1, which is treated as a failure too.
    if (query->numRowsAffected() < 1) {
        fail(error, QStringLiteral("the member was changed or removed meanwhile"));
        return false;
    }
    return true;
}

std::optional<QVariant> storedPassword(const QString &plain)
{
    const QString typed = plain.trimmed();
    // A typed Null variant is a valid result to store, unlike the empty optional below, which
    // tells the caller to store nothing.
    if (typed.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    const QString hash = hashPassword(typed);
    if (hash.isEmpty())
        return std::nullopt;
    return QVariant(hash);
}

bool passwordMatches(const QVariant &stored, const QString &typed)
{
    // Null would otherwise turn into empty text, which a blank typed password could equal.
    if (stored.isNull())
        return false;
    return verifyPassword(stored.toString().trimmed(), typed.trimmed());
}

bool holdsClearText(const QVariant &stored)
{
    return !stored.isNull() && !isPasswordHash(stored.toString().trimmed());
}

} // namespace MemberTable

} // namespace kuv
