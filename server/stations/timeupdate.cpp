#include "server/stations/timeupdate.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqltransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr double HUNDREDTHS_PER_MINUTE = 100;
constexpr double SECONDS_PER_MINUTE = 60;

const QString SELECT_RUNNING = QStringLiteral(
    "SELECT PCID, START, PAUSEDT, REMAIN, USED FROM PC WHERE START IS NOT NULL ORDER BY IP, PCID");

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

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

std::optional<QList<RunningUsage>> readRunningUsages(const QSqlDatabase &cafe, QString *error)
{
    QSqlQuery query(cafe);
    query.setForwardOnly(true);
    if (!query.exec(SELECT_RUNNING)) {
        fail(query.lastError().text(), error);
        return std::nullopt;
    }
    const LocalZone zone;
    QList<RunningUsage> usages;
    while (query.next()) {
        const std::optional<StoredMoment> start = StoredMoment::read(query.value(1), zone);
        if (!start)
            continue;
        usages.append({query.value(0).toLongLong(), *start, StoredMoment::read(query.value(2), zone),
                       query.value(3).toDouble(), query.value(4).toDouble()});
    }
    return usages;
}

std::optional<RunningUsage> runningUsage(const PcRow &row)
{
    if (!row.inUse())
        return std::nullopt;
    // The row's times are read back from their stored text, which names the instant.
    const LocalZone zone;
    const std::optional<StoredMoment> start = StoredMoment::read(row.start, zone);
    if (!start)
        return std::nullopt;
    std::optional<StoredMoment> paused;
    if (row.paused())
        paused = StoredMoment::read(row.pausedAt, zone);
    return RunningUsage{row.id, *start, paused, row.remain, row.used};
}

double minutesFromSeconds(qint64 seconds)
{
    // Hundredths of a minute are 5/3 of the seconds, so the part to round away is 0, 1/3 or
    // 2/3 of a hundredth: never a half. Rounding to the nearest in whole numbers gives what
    // roundTo2 gives, without its decimal text, which a tick would pay for on every station.
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    const qint64 fifths = magnitude * 5;
    qint64 hundredths = fifths / 3;
    if (fifths % 3 == 2)
        ++hundredths;
    const double minutes = double(hundredths) / HUNDREDTHS_PER_MINUTE;
    return seconds < 0 ? -minutes : minutes;
}

TimeUpdate timeUpdate(const RunningUsage &usage, const StoredMoment &now)
{
    TimeUpdate update;
    update.id = usage.id;
    update.start = usage.start.text;
    update.now = now.text;
    const qint64 counted = qint64(usage.used * SECONDS_PER_MINUTE);
    const qint64 elapsed = elapsedSeconds(usage.start, now, counted);
    if (elapsed < 0)
        return update;
    update.usedMinutes = minutesFromSeconds(elapsed);
    if (usage.pausedSince) {
        update.pausedSince = usage.pausedSince->text;
        update.pauseMinutes = minutesFromSeconds(elapsedSeconds(*usage.pausedSince, now));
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
        const QVariant pausedSince = textOrNull(update.pausedSince);
        query.bindValue(0, update.usedMinutes);
        query.bindValue(1, update.usedMinutes);
        query.bindValue(2, pausedSince);
        query.bindValue(3, update.pauseMinutes);
        query.bindValue(4, pausedSince);
        query.bindValue(5, update.now);
        query.bindValue(6, update.id);
        query.bindValue(7, update.start);
        if (!query.exec())
            return fail(query.lastError().text(), error);
    }
    if (!transaction.commit())
        return fail(transaction.error(), error);
    return true;
}
