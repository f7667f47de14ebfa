#include "server/core/db/sqldialect.h"

#include "common/numbertext.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kuv {

SqlEngine engineOf(const QSqlDatabase &db)
{
    // The ODBC driver reports the engine behind the data source the same way.
    switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::SQLite:
        return SqlEngine::Sqlite;
    case QSqlDriver::PostgreSQL:
        return SqlEngine::Postgres;
    default:
        return SqlEngine::Other;
    }
}

QString columnTypeName(SqlEngine engine, ColumnType type)
{
    const bool postgres = engine == SqlEngine::Postgres;
    switch (type) {
    case ColumnType::Counter:
        return postgres ? QStringLiteral("SERIAL PRIMARY KEY")
                        : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Number:
        // PostgreSQL's REAL is single precision.
        return postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColumnType::Currency:
        return postgres ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL");
    case ColumnType::YesNo:
        return QStringLiteral("INTEGER");
    case ColumnType::Text:
    case ColumnType::DateTime:
        break;
    }
    return QStringLiteral("TEXT");
}

QString toDbDateTime(const QDateTime &when)
{
    return when.toString(QLatin1String(DB_DATETIME_FORMAT));
}

namespace {

// "yyyy-MM-dd HH:mm:ss" read field by field: the general format parser asks the time zone
// several times per value, and a page or a tick reads hundreds of them.
QDateTime parseStoredDateTime(const QString &text)
{
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' '
        || text.at(13) != u':' || text.at(16) != u':')
        return {};
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

QDateTime fromDbDateTime(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString();
    const QDateTime parsed = parseStoredDateTime(text);
    return parsed.isValid() ? parsed : QDateTime::fromString(text, QLatin1String(DB_DATETIME_FORMAT));
}

QString numberTextExpression(SqlEngine engine, const QString &expression)
{
    // The digits of the magnitude in their shortest exact form (25, 2.5): PostgreSQL writes a
    // double so, SQLite's printf with 15 significant digits, as many as a double holds.
    const QString magnitude = QStringLiteral("ABS(%1)").arg(expression);
    const QString digits = engine == SqlEngine::Postgres
        ? QStringLiteral("CAST(CAST(%1 AS DOUBLE PRECISION) AS TEXT)").arg(magnitude)
        : QStringLiteral("printf('%.15g', %1)").arg(magnitude);
    // STR() writes no zero before the decimal point: 0.5 is " .5".
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN '' WHEN %1 = 0 THEN ' 0' ELSE "
                          "(CASE WHEN %1 < 0 THEN '-' ELSE ' ' END) || LTRIM(%2, '0') END)")
        .arg(expression, digits);
}

QString concatenationExpression(const QStringList &parts)
{
    QStringList texts;
    for (const QString &part : parts)
        texts.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), '')").arg(part));
    return QStringLiteral("(") + texts.join(QStringLiteral(" || ")) + QStringLiteral(")");
}

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    const QStringList tables = db.tables(QSql::Tables);
    return tables.contains(table, Qt::CaseInsensitive);
}

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    // The table name is written into the statement, so only plain names are accepted.
    static const QRegularExpression PLAIN_NAME(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!PLAIN_NAME.match(table).hasMatch() || !tableExists(db, table))
        return {};
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)))
        return {};
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

bool columnExists(const QSqlDatabase &db, const QString &table, const QString &column)
{
    return columnsOf(db, table).contains(column, Qt::CaseInsensitive);
}

} // namespace kuv
