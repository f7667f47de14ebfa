#include "server/core/cafewritecheck.h"

#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kuv {

namespace {

const QString SOURCE = QStringLiteral("Café database");

// SQLite's result codes for a lock held elsewhere and for a file it may only read.
const QString SQLITE_BUSY = QStringLiteral("5");
const QString SQLITE_LOCKED = QStringLiteral("6");
const QString SQLITE_READONLY = QStringLiteral("8");

QString reasonFor(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("another program kept it locked for %1 seconds")
            .arg(SQLITE_BUSY_TIMEOUT_MS / 1000);
    if (code == SQLITE_READONLY)
        return QStringLiteral("the file or its folder is read-only");
    return QStringLiteral("it refused a write");
}

// The query's error, or nothing when it ran.
std::optional<QSqlError> run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return std::nullopt;
    return query.lastError();
}

StartupError unwritable(const QSqlError &failure)
{
    return StartupError{SOURCE, QStringLiteral("The database cannot be written: %1 (%2). ")
                                    .arg(reasonFor(failure), failure.databaseText().trimmed())};
}

} // namespace

std::optional<StartupError> checkCafeWritable(const QSqlDatabase &cafe)
{
    if (engineOf(cafe) != SqlEngine::Sqlite)
        return std::nullopt;
    // The write lock first (a lock held elsewhere is waited for), then a table made and
    // given up again: only a write to the file finds a read-only file out.
    std::optional<QSqlError> failure = run(cafe, QStringLiteral("BEGIN IMMEDIATE"));
    if (failure)
        return unwritable(*failure);
    failure = run(cafe, QStringLiteral("CREATE TABLE KUV_WRITE_CHECK (X INTEGER)"));
    const std::optional<QSqlError> rollback = run(cafe, QStringLiteral("ROLLBACK"));
    if (failure || rollback)
        return unwritable(failure ? *failure : *rollback);
    return std::nullopt;
}

} // namespace kuv
