/*
 * Holds the SQL of the PC table and turns its rows into structs and field lists into statements.
 * Whole-row reads share one select, one list of positions and rowAt(), which have to agree.
 * Counting time takes a narrower way: readRunningUsages() fetches only the figures it needs, and
 * writeTimeUpdates() puts the results back under conditions that pass over usages changed
 * meanwhile. Callers' values are bound as parameters, but column names go into the SQL text and so
 * have to be identifiers such as the PcColumn constants.
 */
#include "server/stations/pctable.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/clearstation.h"
#include "server/stations/pausespans.h"
#include "server/stations/stationstatus.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kuv {

namespace {

// The key column, the one name the statements below take it by.
const QLatin1String KEY(PC_KEY_COLUMN);

// The columns stand in the order of Position, from the key at 0 to PAUSES at 15. A column added to
// one belongs at the same place in the other, or rowAt() reads its neighbours' values.
const QString SELECT_ROWS = QStringLiteral(
    "SELECT %1, PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR, "
    "MEMBERFLAG, ADVPAY, FREEMIN, PAUSEMIN, PAUSEDT, PAUSES FROM PC").arg(KEY);

// Column positions of SELECT_ROWS.
enum Position {
    ID, PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR, MEMBERFLAG,
    ADVPAY, FREEMIN, PAUSEMIN, PAUSEDT, PAUSES
};

// readRunningUsages() takes these columns by plain number, so their order here is fixed by that
// method.
const QString SELECT_RUNNING = QStringLiteral(
    "SELECT %1, START, PAUSEDT, REMAIN, USED, PAUSES, SETMIN, FREEMIN, PAUSEMIN FROM PC "
    "WHERE START IS NOT NULL ORDER BY IP, %1").arg(KEY);

// The row is written only while START is still the one counted from, so a usage ended or replaced
// meanwhile is left alone. PAUSEMIN and PAUSEDT change only if PAUSEDT is also unchanged; both
// comparisons see its old value. A null parameter equals nothing in SQL, so an unpaused usage
// keeps both columns. A pause counted from 10:00 at 10:01 leaves PAUSEDT at 10:01, where the next
// count begins.
const QString UPDATE_TIME = QStringLiteral(
    "UPDATE PC SET USED = ?, REMAIN = ?, "
    "PAUSEMIN = CASE WHEN PAUSEDT = ? THEN ? ELSE PAUSEMIN END, "
    "PAUSEDT = CASE WHEN PAUSEDT = ? THEN ? ELSE PAUSEDT END "
    "WHERE %1 = ? AND START = ?").arg(KEY);

PcRow rowAt(const QSqlQuery &query)
{
    PcRow row;
    row.id = query.value(ID).toLongLong();
    row.pcNo = query.value(PCNO).toString();
    row.ip = query.value(IP).toString();
    row.start = fromDbDateTime(query.value(START));
    row.setMin = query.value(SETMIN).toDouble();
    row.used = query.value(USED).toDouble();
    row.remain = query.value(REMAIN).toDouble();
    row.member = query.value(MEMBER).toString();
    row.status = query.value(STATUS).toString();
    // An amount Money cannot take becomes a default Money instead of failing the whole row.
    row.ratePerHour = Money::fromDouble(query.value(RATEPERHOUR).toDouble()).value_or(Money());
    row.memberFlag = query.value(MEMBERFLAG).toDouble();
    row.advPay = Money::fromDouble(query.value(ADVPAY).toDouble()).value_or(Money());
    row.freeMin = query.value(FREEMIN).toDouble();
    row.pauseMin = query.value(PAUSEMIN).toDouble();
    row.pausedAt = fromDbDateTime(query.value(PAUSEDT));
    row.pauses = query.value(PAUSES).toString();
    // A null number reads as 0 above, so this flag is what still tells a missing figure from a
    // real zero.
    row.billFiguresMissing = query.isNull(USED) || query.isNull(PAUSEMIN);
    return row;
}

QString orderBy(PcOrder order)
{
    // The key keeps rows with equal addresses or numbers in a stable order.
    switch (order) {
    case PcOrder::ByIp:
        return QStringLiteral(" ORDER BY IP, %1").arg(KEY);
    case PcOrder::ByPcNo:
        return QStringLiteral(" ORDER BY PCNO, %1").arg(KEY);
    case PcOrder::ByKey:
        break;
    }
    return QStringLiteral(" ORDER BY %1").arg(KEY);
}

// Expects the query to stand before its first row and leaves it read to the end.
QList<PcRow> rowsOf(QSqlQuery &query)
{
    QList<PcRow> rows;
    while (query.next())
        rows.append(rowAt(query));
    return rows;
}

Failure failureOf(const QSqlQuery &query)
{
    return Failure{query.lastError().text().trimmed()};
}

// The key of the placeholder station, 0 when there is none.
Result<qint64> findPlaceholder(const QSqlDatabase &db)
{
    auto query = runQuery(db, QStringLiteral("SELECT %1 FROM PC WHERE TRIM(PCNO) = ? ORDER BY PCNO, %1").arg(KEY),
                          {PcTable::PLACEHOLDER_PCNO});
    if (!query)
        return failureOf(query);
    // 0 can mean "none" only because no station has that key; addPlaceholder() relies on it.
    return query->next() ? query->value(0).toLongLong() : qint64(0);
}

// Makes an empty text a null: writeTimeUpdates() needs it for a usage that is not paused, and
// setHardwareAddress() to clear an address.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

namespace PcTable {

Result<PcRow> read(const QSqlDatabase &db, qint64 id)
{
    auto query = runQuery(db, SELECT_ROWS + QStringLiteral(" WHERE %1 = ?").arg(KEY), {id});
    if (!query)
        return failureOf(query);
    // A missing row is a failure as well, though one without a text.
    if (!query->next())
        return Failure{};
    return rowAt(*query);
}

// Only the column is trimmed, so `ip` has to come trimmed. Several stations may carry one address,
// hence a list.
Result<QList<PcRow>> readByIp(const QSqlDatabase &db, const QString &ip)
{
    // TRIM removes spaces only, on every engine, as trimSpaces does.
    auto query = runQuery(db, SELECT_ROWS + QStringLiteral(" WHERE TRIM(IP) = ?") + orderBy(PcOrder::ByIp),
                          {ip});
    if (!query)
        return failureOf(query);
    return rowsOf(*query);
}

Result<QList<PcRow>> readAll(const QSqlDatabase &db, PcOrder order)
{
    QSqlQuery query(db);
    // The rows are read once from front to back, so the driver need not keep earlier ones.
    query.setForwardOnly(true);
    if (!query.exec(SELECT_ROWS + orderBy(order)))
        return failureOf(query);
    return rowsOf(query);
}

// Names are compared trimmed and with case. Among equal names the first in `rows` wins, so the
// order of the list decides.
std::optional<PcRow> findByPcNo(const QList<PcRow> &rows, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const PcRow &row : rows) {
        if (row.pcNo.trimmed() == wanted)
            return row;
    }
    return std::nullopt;
}

Result<QStringList> idleStationNumbers(const QSqlDatabase &db)
{
    auto query = runQuery(db, QStringLiteral("SELECT PCNO FROM PC WHERE START IS NULL ORDER BY PCNO, %1").arg(KEY));
    if (!query)
        return failureOf(query);
    QStringList names;
    while (query->next())
        names.append(query->value(0).toString());
    return names;
}

// MEMBER alone decides, whatever START holds: a member counts as present until the name leaves the
// row. MemberPresence::confirm() drops its rows by this answer.
Result<bool> memberPresent(const QSqlDatabase &db, const QString &member)
{
    auto query = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM PC WHERE MEMBER = ?"), {member});
    if (!query)
        return failureOf(query);
    if (!query->next())
        return Failure{};
    return query->value(0).toLongLong() > 0;
}

Result<QList<RunningUsage>> readRunningUsages(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(SELECT_RUNNING))
        return Failure{query.lastError().text()};
    // One zone for the whole run, so all stored local times are read by the same rules.
    const LocalZone zone;
    QList<RunningUsage> usages;
    while (query.next()) {
        // A row whose START is not a moment counts as idle.
        const std::optional<StoredMoment> start = StoredMoment::read(query.value(1), zone);
        if (!start)
            continue;
        // The values fill RunningUsage by position, so their order follows its members. A PAUSEDT
        // that is no moment stays empty, as for a usage that is not paused.
        usages.append({query.value(0).toLongLong(), *start, StoredMoment::read(query.value(2), zone),
                       query.value(3).toDouble(), query.value(4).toDouble(),
                       PauseSpans::startOf(query.value(5).toString()), query.value(6).toDouble(),
                       query.value(7).toDouble(), query.value(8).toDouble()});
    }
    return usages;
}

Result<void> update(const QSqlDatabase &db, qint64 id, const PcFields &fields)
{
    // Without fields the statement would have an empty SET list, which is not valid SQL.
    if (fields.isEmpty())
        return {};
    QStringList assignments;
    QVariantList values;
    for (const PcField &field : fields) {
        assignments.append(field.column + QLatin1String(" = ?"));
        values.append(field.value);
    }
    // The key comes last because its mark does: PAUSEDT and STATUS for key 7 give "SET PAUSEDT =
    // ?, STATUS = ?" and then 7 for the WHERE.
    values.append(id);
    const QString sql = QStringLiteral("UPDATE PC SET ") + assignments.join(QLatin1String(", "))
                        + QStringLiteral(" WHERE %1 = ?").arg(KEY);
    return runStatement(db, sql, values);
}

Result<void> writeTimeUpdates(const QSqlDatabase &db, const QList<TimeUpdate> &updates)
{
    if (updates.isEmpty())
        return {};
    // All stations share one transaction, so there is a single commit per call, and a failure at
    // any station returns before it.
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    QSqlQuery query(db);
    if (!query.prepare(UPDATE_TIME))
        return Failure{query.lastError().text()};
    for (const TimeUpdate &update : updates) {
        // Bound twice below, at 2 and 4, since the statement compares PAUSEDT once for each of the
        // two columns it may change.
        const QVariant pausedSince = textOrNull(update.pausedSince);
        query.bindValue(0, update.usedMinutes);
        query.bindValue(1, update.remain);
        query.bindValue(2, pausedSince);
        query.bindValue(3, update.pauseTotal);
        query.bindValue(4, pausedSince);
        query.bindValue(5, update.now);
        query.bindValue(6, update.id);
        query.bindValue(7, update.start);
        // A row whose START has changed matches nothing, which is no error: the loop goes on to
        // the next station.
        if (!query.exec())
            return Failure{query.lastError().text()};
    }
    if (!transaction.commit())
        return Failure{transaction.error()};
    return {};
}

// The amount in the condition guards a payment made meanwhile: if 5 was settled but the row now
// holds 8, nothing matches and the 8 stays. The call still reports success.
Result<void> settleAdvancePayment(const QSqlDatabase &db, qint64 id, Money amount)
{
    return runStatement(db, QStringLiteral("UPDATE PC SET ADVPAY = 0 WHERE %1 = ? AND ADVPAY = ?").arg(KEY),
                        {id, amount.toDouble()});
}

// The name is put in at both places, so USED gives "SET USED = 0 WHERE USED IS NULL". Figures
// already there are not touched.
Result<void> zeroWhereEmpty(const QSqlDatabase &db, QLatin1String column)
{
    return runStatement(db, QStringLiteral("UPDATE PC SET %1 = 0 WHERE %1 IS NULL").arg(column));
}

Result<void> replaceStatus(const QSqlDatabase &db, const QString &from, const QString &to)
{
    // `to` is bound before `from` because the SET mark comes first in the text.
    return runStatement(db, QStringLiteral("UPDATE PC SET STATUS = ? WHERE STATUS = ?"), {to, from});
}

// Columns, marks and values grow in step: PCNO and IP give "(PCNO, IP) VALUES (?, ?)". Columns not
// named get the table's defaults.
Result<void> insert(const QSqlDatabase &db, const PcFields &fields)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const PcField &field : fields) {
        columns.append(field.column);
        marks.append(QStringLiteral("?"));
        values.append(field.value);
    }
    const QString sql = QStringLiteral("INSERT INTO PC (%1) VALUES (%2)")
                            .arg(columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    return runStatement(db, sql, values);
}

Result<void> remove(const QSqlDatabase &db, qint64 id)
{
    return runStatement(db, QStringLiteral("DELETE FROM PC WHERE %1 = ?").arg(KEY), {id});
}

Result<qint64> addPlaceholder(const QSqlDatabase &db)
{
    const Result<qint64> existing = findPlaceholder(db);
    // Returns both a failed search and a placeholder found, so at most one is added by repeated
    // calls.
    if (!existing || *existing != 0)
        return existing;
    // Insert, search and clearing belong together: a failure in between returns before the commit,
    // so no half-filled placeholder is kept.
    SqlTransaction transaction(db);
    const Result<void> inserted = insert(db, {{PcColumn::PCNO, PLACEHOLDER_PCNO},
                                              {PcColumn::IP, PLACEHOLDER_IP}});
    if (!inserted)
        return failureOf(inserted);
    // insert() does not return a key, so the new row is found again by its placeholder name.
    const Result<qint64> added = findPlaceholder(db);
    if (!added)
        return added;
    QString error;
    // Runs on the same connection before the commit and brings the bare row to status NEW.
    if (!ClearStation(db, *added, StationStatus::NEW, &error))
        return Failure{error};
    if (!transaction.commit())
        return Failure{transaction.error()};
    return added;
}

Result<QList<PcHardwareAddress>> readHardwareAddresses(const QSqlDatabase &db)
{
    auto query = runQuery(db, QStringLiteral("SELECT PCNO, IP, MAC FROM PC ORDER BY PCNO"));
    if (!query)
        return Failure{query.error()};
    QList<PcHardwareAddress> stations;
    // Only the address is trimmed; the number and MAC are handed on as stored.
    while (query->next())
        stations.append({query->value(0).toString(), query->value(1).toString().trimmed(),
                         query->value(2).toString()});
    return stations;
}

Result<std::optional<QString>> pcNoWithoutHardwareAddress(const QSqlDatabase &db, const QString &ip)
{
    auto query = runQuery(db, QStringLiteral("SELECT PCNO FROM PC WHERE TRIM(IP) = ? AND (MAC IS NULL OR MAC = '')"),
                          {ip});
    if (!query)
        return Failure{query.error()};
    // No value means either that no station has this address or that those that do already have a
    // MAC.
    return query->next() ? std::optional<QString>(query->value(0).toString()) : std::nullopt;
}

// No MAC and an empty one both end as null, which pcNoWithoutHardwareAddress() finds again.
Result<void> setHardwareAddress(const QSqlDatabase &db, const QString &pcNo, const std::optional<QString> &mac)
{
    return runStatement(db, QStringLiteral("UPDATE PC SET MAC = ? WHERE TRIM(PCNO) = ?"),
                        {textOrNull(mac.value_or(QString())), pcNo.trimmed()});
}

Result<std::optional<qint64>> zoneOf(const QSqlDatabase &db, qint64 id)
{
    auto query = runQuery(db, QStringLiteral("SELECT ZONE FROM PC WHERE %1 = ?").arg(KEY), {id});
    if (!query)
        return Failure{query.error()};
    // An unknown station and one without a zone give the same empty answer; only a failed query is
    // a failure.
    if (!query->next() || query->isNull(0))
        return std::optional<qint64>();
    return std::optional<qint64>(query->value(0).toLongLong());
}

Result<QHash<QString, qint64>> zones(const QSqlDatabase &db)
{
    auto query = runQuery(db, QStringLiteral("SELECT PCNO, ZONE FROM PC WHERE ZONE IS NOT NULL"));
    if (!query)
        return Failure{query.error()};
    QHash<QString, qint64> zoneOfStation;
    // Keys are trimmed, so look them up with trimmed numbers. Stations whose numbers differ only
    // in outer spaces share one entry, and the last one read wins.
    while (query->next())
        zoneOfStation.insert(query->value(0).toString().trimmed(), query->value(1).toLongLong());
    return zoneOfStation;
}

Result<void> setZone(const QSqlDatabase &db, const QString &pcNo, std::optional<qint64> zoneId)
{
    // An empty QVariant is bound as null, which takes the station out of its zone.
    return runStatement(db, QStringLiteral("UPDATE PC SET ZONE = ? WHERE TRIM(PCNO) = ?"),
                        {zoneId ? QVariant(*zoneId) : QVariant(), pcNo.trimmed()});
}

// Takes every station out of the zone in one statement; a zone without stations matches nothing
// and still succeeds.
Result<void> clearZone(const QSqlDatabase &db, qint64 zoneId)
{
    return runStatement(db, QStringLiteral("UPDATE PC SET ZONE = NULL WHERE ZONE = ?"), {zoneId});
}

} // namespace PcTable

} // namespace kuv
