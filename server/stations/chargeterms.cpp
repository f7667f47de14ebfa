/*
 * Gathers what a charge is computed from: minimum percentage, default rate, schedule and tickets
 * in use. read() builds the terms for the whole café, and forStation() derives a copy adjusted to
 * the station's zone. A part that cannot be read is logged and replaced by a fallback, so callers
 * always get usable terms.
 */
#include "server/stations/chargeterms.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/rates.h"
#include "server/stations/stationslog.h"
#include "server/stations/zones.h"

namespace kuv {

namespace {

// An empty set stands for no tickets in use, for a missing table and for a failed query; only the
// last is logged.
QSet<QString> readTicketsInUse(const QSqlDatabase &cafe)
{
    QSet<QString> numbers;
    // A café database the upgrade has not reached yet sells no tickets.
    if (!tableExists(cafe, QStringLiteral("TICKETS")))
        return numbers;
    auto query = runQuery(cafe, QStringLiteral("SELECT NUMBER FROM TICKETS WHERE STATION <> ''"));
    QString error;
    if (!succeeded(query, &error)) {
        qCWarning(lcStations) << "tickets in use not read:" << error;
        return numbers;
    }
    while (query->next())
        numbers.insert(query->value(0).toString());
    return numbers;
}

} // namespace

ChargeTerms ChargeTerms::read(const QSqlDatabase &cafe, const QString &defaultRateText)
{
    ChargeTerms terms;
    terms.minimumPercent = qint64(roundWhole(Rates::MinMinRatePerHr(cafe)));
    terms.defaultRate = Money::fromDouble(Val(defaultRateText)).value_or(Money());
    QString error;
    if (const auto schedule = RateSchedule::read(cafe, &error))
        terms.schedule = *schedule;
    else
        qCWarning(lcStations) << "rate schedule not read, the station's rate holds:" << error;
    terms.ticketsInUse = readTicketsInUse(cafe);
    return terms;
}

// Differs from the other overload only in where the default rate text comes from.
ChargeTerms ChargeTerms::read(const QSqlDatabase &cafe)
{
    return read(cafe, Rates::DefaultRatePerHr(cafe));
}

ChargeTerms ChargeTerms::forStation(const QSqlDatabase &cafe, qint64 stationId) const
{
    const Result<std::optional<Zone>> zone = Zones::ofStation(cafe, stationId);
    if (!zone) {
        qCWarning(lcStations) << "zone not read, the café's rates hold:" << zone.error();
        return *this;
    }
    // A station without a zone keeps the café's terms unchanged.
    if (!*zone)
        return *this;
    ChargeTerms terms = *this;
    // Rate and schedule are replaced independently. With a café rate of 20, a zone rate of 30
    // gives 30 and a zone rate of 0 keeps 20, whether or not the zone has schedule lines of its
    // own.
    if ((*zone)->ratePerHour > 0)
        terms.defaultRate = Money::fromDouble((*zone)->ratePerHour).value_or(defaultRate);
    QString error;
    if (const std::optional<RateSchedule> lines = RateSchedule::readZone(cafe, (*zone)->id, &error)) {
        // A zone without lines of its own must not replace the café's schedule with an empty one.
        if (!lines->isEmpty())
            terms.schedule = *lines;
    } else {
        qCWarning(lcStations) << "zone's rate schedule not read, the café's holds:" << error;
    }
    return terms;
}

} // namespace kuv
