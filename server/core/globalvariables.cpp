/*
 * Keeps named settings as rows of INITVAR, with names and values bound to placeholders. add()
 * creates a row without a value and refuses a taken name, while write() updates or inserts,
 * whichever fits. A successful write of CURRENCY also hands the new letters to the money masks.
 */
#include "server/core/globalvariables.h"

#include "common/numbermask.h"
#include "server/core/db/sqlrunner.h"

#include <algorithm>

namespace kuv {

namespace GlobalVariables {

std::optional<QString> read(const QSqlDatabase &db, const QString &id, QString *error)
{
    auto query = runQuery(db, QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = ?"), {id});
    if (!succeeded(query, error) || !query->next())
        return std::nullopt;
    // A NULL VAL, as add() leaves it, comes back as an empty string, while a missing row gives
    // nullopt.
    return query->value(0).toString();
}

namespace {

constexpr qsizetype LONGEST_NAME = 40;

} // namespace

void applyCurrency(const QSqlDatabase &db)
{
    setCurrencyLetters(read(db, CURRENCY).value_or(QString()));
}

bool isVariableName(const QString &id)
{
    if (id.isEmpty() || id.size() > LONGEST_NAME)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'%';
    });
}

bool add(const QSqlDatabase &db, const QString &id, QString *error)
{
    if (!isVariableName(id)) {
        if (error)
            *error = QStringLiteral("A variable is named with 1 to 40 capital letters, digits, "
                                    "\"_\" and \"%\", like RATEPERHR.");
        return false;
    }
    QString readError;
    // read() gives nullopt for a missing row and for a failed query alike; the error text tells
    // them apart, so a failed query is reported instead of leading to the INSERT.
    if (read(db, id, &readError) || !readError.isEmpty()) {
        if (error)
            *error = readError.isEmpty() ? QStringLiteral("The variable %1 is there already.").arg(id)
                                         : readError;
        return false;
    }
    // The null QVariant stores VAL as NULL rather than as an empty text.
    return succeeded(runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                  {id, QVariant(QMetaType(QMetaType::QString))}),
                     error);
}

bool write(const QSqlDatabase &db, const QString &id, const QString &value, QString *error)
{
    auto existing = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM INITVAR WHERE ID = ?"),
                             {id});
    if (!succeeded(existing, error) || !existing->next())
        return false;
    // The count picks the statement: 0 inserts a row, 1 or more updates each row with that ID.
    const bool written
        = existing->value(0).toInt() > 0
              ? succeeded(runStatement(db, QStringLiteral("UPDATE INITVAR SET VAL = ? WHERE ID = ?"),
                                       {value, id}), error)
              : succeeded(runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                       {id, value}), error);
    if (written && id == CURRENCY)
        applyCurrency(db);
    return written;
}

} // namespace GlobalVariables

} // namespace kuv
