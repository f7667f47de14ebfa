#include "upgrade/upgradesteps.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/cafeschema.h"
#include "upgrade/keycolumnrebuild.h"

namespace kuvupgrade {

namespace {

using OnFailure = UpgradeStep::OnFailure;

// Bound as the value that the trimmed MEMBER is compared with, so changing it changes which usages
// step 5 flags as a member's.
constexpr const char *ANONYMOUS = "Anonymous";
constexpr const char *TIMER_INTERVAL = "TIMERINTERVAL";
constexpr const char *TIMER_INTERVAL_FIRST_VALUE = "20000";
constexpr const char *DOT_MATRIX_PRINTING = "Dot Matrix Printing";

const kuv::CafeTable &layoutTable(const char *name)
{
    const kuv::CafeTable *table = kuv::cafeTable(QLatin1String(name));
    Q_ASSERT(table);
    return *table;
}

StepOutcome runDefinition(const QSqlDatabase &db, const QString &statement, const QString &doneText)
{
    QString why;
    if (!succeeded(kuv::runStatement(db, statement), &why))
        return StepOutcome::failed(why);
    return StepOutcome::done(doneText);
}

// The column as the current layout defines it, so an upgraded table equals a new one.
QString addColumnStatement(const QSqlDatabase &db, const char *table, const char *column)
{
    const kuv::CafeColumn *definition = kuv::cafeColumn(layoutTable(table), QLatin1String(column));
    Q_ASSERT(definition);
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(QLatin1String(table), kuv::columnDefinition(kuv::engineOf(db), *definition));
}

// Leaves out the column's type: that depends on the engine, and no connection is known while the
// list is being built.
QString addColumnLabel(const char *table, const char *column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(QLatin1String(table), QLatin1String(column));
}

UpgradeStep addColumnIfMissing(int number, const char *table, const char *column)
{
    return {number, addColumnLabel(table, column), OnFailure::StopUpgrade,
            [table, column](const QSqlDatabase &db) {
                if (kuv::columnExists(db, QLatin1String(table), QLatin1String(column)))
                    return StepOutcome::nothingToDo(QStringLiteral("column there already"));
                return runDefinition(db, addColumnStatement(db, table, column),
                                     QStringLiteral("column added"));
            }};
}

// Makes no check beforehand: on a database that has the column the ALTER fails, and
// OnFailure::Skip lets the upgrade go on. Other failures of the statement are skipped in the same
// way.
UpgradeStep addColumn(int number, const char *table, const char *column)
{
    return {number, addColumnLabel(table, column), OnFailure::Skip,
            [table, column](const QSqlDatabase &db) {
                return runDefinition(db, addColumnStatement(db, table, column),
                                     QStringLiteral("column added"));
            }};
}

UpgradeStep createTable(int number, const char *table)
{
    return {number, QStringLiteral("CREATE TABLE %1").arg(QLatin1String(table)), OnFailure::Skip,
            [table](const QSqlDatabase &db) {
                return runDefinition(
                    db, kuv::createTableStatement(kuv::engineOf(db), layoutTable(table)),
                    QStringLiteral("table created"));
            }};
}

UpgradeStep createIndex(int number, const char *table, const char *column)
{
    return {number,
            QStringLiteral("CREATE INDEX %1_%2").arg(QLatin1String(table), QLatin1String(column)),
            OnFailure::Skip, [table, column](const QSqlDatabase &db) {
                return runDefinition(
                    db, kuv::createIndexStatement(layoutTable(table), QLatin1String(column)),
                    QStringLiteral("index created"));
            }};
}

bool indexExists(const QSqlDatabase &db, const QString &name)
{
    // PostgreSQL keeps unquoted names in lower case, SQLite as they were written.
    const QString sql = kuv::engineOf(db) == kuv::SqlEngine::Postgres
        ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE LOWER(indexname) = LOWER(?)")
        : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND LOWER(name) = LOWER(?)");
    auto query = kuv::runQuery(db, sql, {name});
    return query && query->next();
}

// Every index of the layout that a table of the database lacks, such as those the income
// reports and a station's bill read by (ACCOUNTING by PCNO and PAID and by START, BILLOTHERS
// by START); a table the database does not have is left to its own step.
StepOutcome addMissingIndexes(const QSqlDatabase &db)
{
    QStringList added;
    for (const kuv::CafeTable &table : kuv::cafeLayout()) {
        if (!kuv::tableExists(db, table.name))
            continue;
        for (const QStringList &columns : table.indexes) {
            const QString name = kuv::indexName(table, columns);
            if (indexExists(db, name))
                continue;
            QString why;
            if (!succeeded(kuv::runStatement(db, kuv::createIndexStatement(table, columns)), &why))
                return StepOutcome::failed(name + QStringLiteral(": ") + why);
            added.append(name);
        }
    }
    if (added.isEmpty())
        return StepOutcome::nothingToDo(QStringLiteral("every index there already"));
    return StepOutcome::done(QStringLiteral("index(es) created: ") + added.join(QLatin1String(", ")));
}

// The key columns come last: the rebuilt tables then hold every column of the layout.
UpgradeStep addKey(int number, const char *table)
{
    const QString name = QLatin1String(table);
    return {number, QStringLiteral("%1 key %2").arg(name, keyColumnOf(name)),
            OnFailure::StopUpgrade,
            [name](const QSqlDatabase &db) { return addKeyColumn(db, name); }};
}

// Runs an UPDATE and tells how many rows it touched.
StepOutcome update(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                   qsizetype *rows)
{
    QString why;
    const auto query = kuv::runQuery(db, sql, values);
    if (!succeeded(query, &why))
        return StepOutcome::failed(why);
    *rows = query->numRowsAffected();
    return StepOutcome::done(QString());
}

// The member flag is derived from MEMBER, so it is computed again on every run: a trimmed
// "Anonymous" (exact case) is an anonymous usage, anything else (an empty or missing
// MEMBER too) a member's.
StepOutcome computeUsageMemberFlags(const QSqlDatabase &db)
{
    qsizetype rows = 0;
    // A NULL MEMBER makes the comparison unknown rather than true, so it falls to ELSE and gets 1.
    // A MEMBER of " Anonymous " is trimmed first and gets 0.
    StepOutcome outcome = update(
        db,
        QStringLiteral("UPDATE ACCOUNTING SET MEMBERFLAG = CASE WHEN TRIM(MEMBER) = ? THEN 0 "
                       "ELSE 1 END"),
        {QLatin1String(ANONYMOUS)}, &rows);
    // The detail is replaced only on success, since after a failure it holds the reason.
    if (!outcome.isFailed())
        outcome.detail = QStringLiteral("%1 usage record(s)").arg(rows);
    return outcome;
}

// Only empty values are filled: a running usage keeps its member flag and advance payment.
StepOutcome fillStationDefaults(const QSqlDatabase &db)
{
    qsizetype flags = 0;
    qsizetype payments = 0;
    StepOutcome outcome = update(
        db, QStringLiteral("UPDATE PC SET MEMBERFLAG = 0 WHERE MEMBERFLAG IS NULL"), {}, &flags);
    // Returns before the second UPDATE, which would otherwise overwrite this failure with its own
    // outcome.
    if (outcome.isFailed())
        return outcome;
    outcome = update(db, QStringLiteral("UPDATE PC SET ADVPAY = 0 WHERE ADVPAY IS NULL"), {},
                     &payments);
    if (!outcome.isFailed())
        outcome.detail = QStringLiteral("MEMBERFLAG filled in %1, ADVPAY in %2 station row(s)")
                             .arg(flags)
                             .arg(payments);
    return outcome;
}

// Adds the row unless the table has one with the same value (exact case) in the first column.
StepOutcome addRowUnlessPresent(const QSqlDatabase &db, const QString &table,
                                const QStringList &columns, const QVariantList &values)
{
    const QString placeholders
        = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1String(", "));
    const QString sql
        = QStringLiteral(
              "INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4 = ?)")
              .arg(table, columns.join(QLatin1String(", ")), placeholders, columns.first());
    QString why;
    const auto query = kuv::runQuery(db, sql, values + QVariantList{values.first()});
    if (!succeeded(query, &why))
        return StepOutcome::failed(why);
    if (query->numRowsAffected() == 0)
        return StepOutcome::nothingToDo(QStringLiteral("row there already, kept"));
    return StepOutcome::done(QStringLiteral("row added"));
}

// Only ID is compared, so an interval that was already set, say 5000, is kept and 20000 is used
// just for a missing row.
StepOutcome addTimerInterval(const QSqlDatabase &db)
{
    return addRowUnlessPresent(
        db, QStringLiteral("INITVAR"), {QStringLiteral("ID"), QStringLiteral("VAL")},
        {QLatin1String(TIMER_INTERVAL), QLatin1String(TIMER_INTERVAL_FIRST_VALUE)});
}

// Added once: a price list that has the row (made by hand or by an earlier run) keeps it single.
StepOutcome addDotMatrixPrinting(const QSqlDatabase &db)
{
    // Names DESCRIPT alone, leaving the row's other columns to their defaults.
    return addRowUnlessPresent(db, QStringLiteral("OTHERSDESC"), {QStringLiteral("DESCRIPT")},
                               {QLatin1String(DOT_MATRIX_PRINTING)});
}

// Cash and charges written before the café kept shifts belong to none: without this the first
// shift ever closed would count all of them as its own. Once a shift exists, rows without one
// wait for the next shift to close and are left alone.
StepOutcome markRowsBeforeShifts(const QSqlDatabase &db)
{
    auto shifts = kuv::runQuery(db, QStringLiteral("SELECT COUNT(*) FROM SHIFTS"));
    QString why;
    if (!succeeded(shifts, &why))
        return StepOutcome::failed(why);
    if (shifts->next() && shifts->value(0).toLongLong() > 0)
        return StepOutcome::nothingToDo(QStringLiteral("shifts are kept already"));
    qsizetype cash = 0;
    qsizetype charges = 0;
    StepOutcome outcome = update(db, QStringLiteral("UPDATE CASH SET SHIFT = 0 WHERE SHIFT IS NULL"),
                                 {}, &cash);
    if (outcome.isFailed())
        return outcome;
    outcome = update(db, QStringLiteral("UPDATE BILLOTHERS SET SHIFT = 0 WHERE SHIFT IS NULL"), {},
                     &charges);
    if (!outcome.isFailed())
        outcome.detail = QStringLiteral("%1 cash record(s), %2 charge(s) from before shifts")
                             .arg(cash)
                             .arg(charges);
    return outcome;
}

QList<UpgradeStep> buildSteps()
{
    return {
        addColumnIfMissing(1, "PC", "RATEPERHOUR"),
        addColumnIfMissing(2, "PC", "STATUS"),
        addColumnIfMissing(3, "BILLOTHERS", "START"),
        addColumnIfMissing(4, "ACCOUNTING", "MEMBERFLAG"),
        UpgradeStep{5, QStringLiteral("ACCOUNTING.MEMBERFLAG from MEMBER"), OnFailure::StopUpgrade,
                    computeUsageMemberFlags},
        addColumnIfMissing(6, "PC", "MEMBERFLAG"),
        addColumnIfMissing(7, "PC", "ADVPAY"),
        UpgradeStep{8, QStringLiteral("PC.MEMBERFLAG and PC.ADVPAY where empty"),
                    OnFailure::StopUpgrade, fillStationDefaults},
        UpgradeStep{9, QStringLiteral("INITVAR TIMERINTERVAL"), OnFailure::StopUpgrade,
                    addTimerInterval},
        createTable(10, "CASH"),
        createIndex(11, "CASH", "PCNO"),
        createIndex(12, "CASH", "ADMIN"),
        createIndex(13, "CASH", "START"),
        createTable(14, "OTHERSDESC"),
        UpgradeStep{15, QStringLiteral("OTHERSDESC row 'Dot Matrix Printing'"), OnFailure::Skip,
                    addDotMatrixPrinting},
        addColumn(16, "BILLOTHERS", "UNITPRICE"),
        addColumn(17, "BILLOTHERS", "QTY"),
        addColumn(18, "PC", "FREEMIN"),
        addColumn(19, "ACCOUNTING", "FREEMIN"),
        addColumn(20, "PC", "PAUSEMIN"),
        addColumn(21, "ACCOUNTING", "PAUSEMIN"),
        addColumn(22, "PC", "PAUSEDT"),
        createTable(23, "RATES"),
        addColumn(24, "ACCOUNTING", "RATEPERHOUR"),
        addKey(25, "PC"),
        addKey(26, "BILLOTHERS"),
        createIndex(27, "MEMBERS", "USERNAME"),
        createTable(28, "TICKETS"),
        createIndex(29, "TICKETS", "NUMBER"),
        createTable(30, "RATESCHEDULE"),
        addColumnIfMissing(31, "PC", "PAUSES"),
        addColumnIfMissing(32, "ACCOUNTING", "RATENOTE"),
        UpgradeStep{33, QStringLiteral("indexes of the layout where missing"), OnFailure::StopUpgrade,
                    addMissingIndexes},
        createTable(34, "SHIFTS"),
        addColumnIfMissing(35, "CASH", "SHIFT"),
        addColumnIfMissing(36, "BILLOTHERS", "SHIFT"),
        UpgradeStep{37, QStringLiteral("CASH and BILLOTHERS rows from before shifts"),
                    OnFailure::StopUpgrade, markRowsBeforeShifts},
        addColumnIfMissing(38, "PC", "MAC"),
        createTable(39, "ZONES"),
        addColumnIfMissing(40, "PC", "ZONE"),
        addColumnIfMissing(41, "RATESCHEDULE", "ZONE"),
    };
}

} // namespace

const QList<UpgradeStep> &upgradeSteps()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<UpgradeStep> steps = buildSteps();
    return steps;
}

} // namespace kuvupgrade
