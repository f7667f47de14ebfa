#include "server/stations/timeupdate.h"

#include "common/rounding.h"
#include "server/core/db/sqltransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr double SECONDS_PER_MINUTE = 60;

const QString UPDATE_TIME = QStringLiteral(
    "UPDATE PC SET USED = ?, REMAIN = COALESCE(SETMIN, 0) + COALESCE(FREEMIN, 0) - ?, "
    "PAUSEMIN = CASE WHEN PAUSEDT = ? THEN COALESCE(PAUSEMIN, 0) + ? ELSE PAUSEMIN END, "
    "PAUSEDT = CASE WHEN PAUSEDT = ? THEN ? ELSE PAUSEDT END "
    "WHERE PCID = ? AND START = ?");

bool fail(const QString &why, QString *error)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

double minutesFromSeconds(qint64 seconds)
{
    return roundTo2(double(seconds) / SECONDS_PER_MINUTE);
}

TimeUpdate timeUpdate(const PcRow &row, const QDateTime &now)
{
    TimeUpdate update;
    update.id = row.id;
    update.start = row.start;
    update.now = now;
    const qint64 elapsed = row.start.secsTo(now);
    if (elapsed < 0)
        return update;
    update.usedMinutes = minutesFromSeconds(elapsed);
    if (row.paused()) {
        update.pausedSince = row.pausedAt;
        update.pauseMinutes = minutesFromSeconds(row.pausedAt.secsTo(now));
    }
    return update;
}

bool writeTimeUpdates(const QSqlDatabase &cafe, const QList<TimeUpdate> &updates, QString *error)
{
    if (updates.isEmpty())
        return true;
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return fail(transaction.error(), error);
    QSqlQuery query(cafe);
    if (!query.prepare(UPDATE_TIME))
        return fail(query.lastError().text(), error);
    for (const TimeUpdate &update : updates) {
        const QVariant pausedSince = pcDateTimeValue(update.pausedSince);
        query.bindValue(0, update.usedMinutes);
        query.bindValue(1, update.usedMinutes);
        query.bindValue(2, pausedSince);
        query.bindValue(3, update.pauseMinutes);
        query.bindValue(4, pausedSince);
        query.bindValue(5, pcDateTimeValue(update.now));
        query.bindValue(6, update.id);
        query.bindValue(7, pcDateTimeValue(update.start));
        if (!query.exec())
            return fail(query.lastError().text(), error);
    }
    if (!transaction.commit())
        return fail(transaction.error(), error);
    return true;
}
