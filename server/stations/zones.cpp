/*
 * Reads and writes the ZONES table and the RATESCHEDULE lines that belong to a zone; the link from
 * a station to its zone goes through PcTable. Zone lookups share one query helper, and those that
 * want a single zone cut its list down to an optional, so a failed query and a zone that does not
 * exist stay two different answers. Rates are checked before a statement is run with them. Removal
 * is the one operation here that opens a transaction, because it touches stations, schedule lines
 * and the zone's own row.
 */
#include "server/stations/zones.h"

#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/core/db/tablekeys.h"
#include "server/stations/pctable.h"
#include "server/stations/rateschedule.h"

#include <QSqlQuery>

namespace kuv {

namespace {

// The column order matters: zones() reads the values by position, 0 to 2. The trailing space lets
// a WHERE clause follow directly.
const QString ZONE_COLUMNS = QStringLiteral("SELECT ID, NAME, RATE FROM ZONES ");

// `where` becomes part of the SQL text as it stands, so callers pass fixed text in it and give the
// variable parts in `values`, one for each placeholder. Sorting by ID after NAME keeps the order
// of equal names stable.
Result<QList<Zone>> zones(const QSqlDatabase &cafe, const QString &where, const QVariantList &values)
{
    Result<QSqlQuery> query = runQuery(cafe, ZONE_COLUMNS + where + QStringLiteral(" ORDER BY NAME, ID"), values);
    if (!query)
        return Failure{query.error()};
    QList<Zone> found;
    while (query->next())
        found.append({query->value(0).toLongLong(), query->value(1).toString(), query->value(2).toDouble()});
    return found;
}

// Three answers are possible: a failure, a success holding nothing, and a success holding the
// zone. Callers must test the Result before they look into the optional.
Result<std::optional<Zone>> first(const Result<QList<Zone>> &found)
{
    if (!found)
        return Failure{found.error()};
    return found->isEmpty() ? std::optional<Zone>() : std::optional<Zone>(found->first());
}

Result<void> checkRate(double ratePerHour)
{
    // Written as a negation so that NaN is refused too: every comparison with NaN is false, and
    // `ratePerHour < 0` would let it through. A rate of 0 passes.
    if (!(ratePerHour >= 0))
        return Failure{QStringLiteral("A zone's rate per hour cannot be below 0.")};
    return {};
}

} // namespace

namespace Zones {

Result<QList<Zone>> list(const QSqlDatabase &cafe)
{
    return zones(cafe, QString(), {});
}

Result<std::optional<Zone>> named(const QSqlDatabase &cafe, const QString &name)
{
    // Both sides are trimmed and lowered, the stored name in SQL and the wanted one partly here,
    // so a stored " VIP" is found by "vip ". LOWER is left to the database on both sides, so both
    // follow the same letter rules.
    return first(zones(cafe, QStringLiteral("WHERE LOWER(TRIM(NAME)) = LOWER(?)"), {name.trimmed()}));
}

Result<std::optional<Zone>> ofStation(const QSqlDatabase &cafe, qint64 stationId)
{
    const Result<std::optional<qint64>> zoneId = PcTable::zoneOf(cafe, stationId);
    if (!zoneId)
        return Failure{zoneId.error()};
    if (!*zoneId)
        return std::optional<Zone>();
    // A zone ID without a row in ZONES also ends as nothing, not as a failure.
    return first(zones(cafe, QStringLiteral("WHERE ID = ?"), {**zoneId}));
}

Result<QHash<QString, QString>> stationZoneNames(const QSqlDatabase &cafe)
{
    const Result<QHash<QString, qint64>> zoneOfStation = PcTable::zones(cafe);
    if (!zoneOfStation)
        return Failure{zoneOfStation.error()};
    const Result<QList<Zone>> all = list(cafe);
    if (!all)
        return Failure{all.error()};
    // Stations and zones are read with one call each and joined in memory, so the number of calls
    // does not grow with the number of stations.
    QHash<qint64, QString> nameOf;
    for (const Zone &zone : *all)
        nameOf.insert(zone.id, zone.name);
    QHash<QString, QString> names;
    for (auto station = zoneOfStation->cbegin(); station != zoneOfStation->cend(); ++station) {
        // Without this test a station pointing at a zone that has no row would be listed with an
        // empty name.
        if (nameOf.contains(station.value()))
            names.insert(station.key(), nameOf.value(station.value()));
    }
    return names;
}

Result<Zone> add(const QSqlDatabase &cafe, const QString &name, double ratePerHour)
{
    const QString trimmed = name.trimmed();
    // The length is measured after trimming, so 30 letters with spaces around them pass and 31
    // letters do not.
    if (trimmed.isEmpty() || trimmed.size() > MOST_NAME_LENGTH)
        return Failure{QStringLiteral("A zone's name is 1 to %1 characters.").arg(MOST_NAME_LENGTH)};
    if (Result<void> rate = checkRate(ratePerHour); !rate)
        return Failure{rate.error()};
    // The check ignores letter case as named() does: "vip" is refused while "VIP" exists. It must
    // come before the INSERT, because the new row is read back by name and an older zone of that
    // name could be returned in its place.
    const Result<std::optional<Zone>> taken = named(cafe, trimmed);
    if (!taken)
        return Failure{taken.error()};
    if (*taken)
        return Failure{QStringLiteral("There is a zone named %1 already.").arg(trimmed)};
    if (Result<void> added = runStatement(cafe, QStringLiteral("INSERT INTO ZONES (NAME, RATE) VALUES (?, ?)"),
                                          {trimmed, ratePerHour});
        !added)
        return Failure{added.error()};
    // The INSERT gives no ID, so the row is read back to learn the one it got. A failed query and
    // an empty answer get different messages.
    const Result<std::optional<Zone>> made = named(cafe, trimmed);
    if (!made || !*made)
        return Failure{made ? QStringLiteral("the new zone was not found") : made.error()};
    return **made;
}

Result<void> setRate(const QSqlDatabase &cafe, qint64 id, double ratePerHour)
{
    if (Result<void> rate = checkRate(ratePerHour); !rate)
        return rate;
    return runStatement(cafe, QStringLiteral("UPDATE ZONES SET RATE = ? WHERE ID = ?"), {ratePerHour, id});
}

Result<void> remove(const QSqlDatabase &cafe, qint64 id)
{
    // The commit is reached only when all three steps have succeeded. Stations are released first
    // and the zone's row goes last, so no step leaves a station or schedule line pointing at a
    // deleted zone.
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    if (Result<void> cleared = PcTable::clearZone(cafe, id); !cleared)
        return cleared;
    for (const char *sql : {"DELETE FROM RATESCHEDULE WHERE ZONE = ?", "DELETE FROM ZONES WHERE ID = ?"}) {
        if (Result<void> done = runStatement(cafe, QLatin1String(sql), {id}); !done)
            return done;
    }
    if (!transaction.commit())
        return Failure{transaction.error()};
    return {};
}

Result<void> addScheduleLine(const QSqlDatabase &cafe, qint64 zoneId, const QString &days,
                             const QString &from, const QString &to, double ratePerHour)
{
    // What is stored is written from the parsed values, not from the typed text, so the table
    // holds the one form that daysText and timeOfDayText produce.
    const auto dayList = parseDays(days.trimmed());
    const auto fromTime = parseTimeOfDay(from.trimmed());
    const auto toTime = parseTimeOfDay(to.trimmed());
    if (!dayList || !fromTime || !toTime)
        return Failure{QStringLiteral("A schedule line has days as digits 1 (Monday) to 7 (Sunday) and "
                                      "times as HH:MM.")};
    if (Result<void> rate = checkRate(ratePerHour); !rate)
        return rate;
    return runStatement(cafe,
                        QStringLiteral("INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE, ZONE) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {daysText(*dayList), timeOfDayText(*fromTime), timeOfDayText(*toTime), ratePerHour, zoneId});
}

Result<void> assign(const QSqlDatabase &cafe, const QString &pcNo, std::optional<qint64> zoneId)
{
    return PcTable::setZone(cafe, pcNo, zoneId);
}

} // namespace Zones

} // namespace kuv
