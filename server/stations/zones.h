#pragma once

#include "common/result.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// A part of the café priced on its own (a gaming corner, a quiet room): its rate per hour
// and its own rate schedule lines apply to its stations that have no rate of their own.
// A station belongs to no zone or to one (PC.ZONE, the zone's ID).
struct Zone {
    qint64 id = 0;
    QString name;
    double ratePerHour = 0; // 0: the café's default rate

    bool operator==(const Zone &) const = default;
};

namespace Zones {

static constexpr int MOST_NAME_LENGTH = 30;

// Every zone, by name.
Result<QList<Zone>> list(const QSqlDatabase &cafe);
// The zone of that name (trimmed, letter case ignored), or nothing.
Result<std::optional<Zone>> named(const QSqlDatabase &cafe, const QString &name);
// The zone of the station with PC key `stationId`, or nothing when it has none.
Result<std::optional<Zone>> ofStation(const QSqlDatabase &cafe, qint64 stationId);
// Each station's zone name by its PCNO (trimmed); stations without a zone are left out.
Result<QHash<QString, QString>> stationZoneNames(const QSqlDatabase &cafe);

// Adds a zone; refused for an empty, too long or taken name or a rate below 0.
Result<Zone> add(const QSqlDatabase &cafe, const QString &name, double ratePerHour);
Result<void> setRate(const QSqlDatabase &cafe, qint64 id, double ratePerHour);
// Removes a zone: its stations belong to none and its schedule lines go, in one transaction.
Result<void> remove(const QSqlDatabase &cafe, qint64 id);
// Adds a schedule line of the zone: `days` as DAYS stores them ("67"), times 'HH:MM'.
Result<void> addScheduleLine(const QSqlDatabase &cafe, qint64 zoneId, const QString &days,
                             const QString &from, const QString &to, double ratePerHour);
// Puts the station named `pcNo` into the zone, or into none.
Result<void> assign(const QSqlDatabase &cafe, const QString &pcNo, std::optional<qint64> zoneId);

} // namespace Zones

} // namespace kuv
