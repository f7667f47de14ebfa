#pragma once

#include "common/money.h"
#include "server/stations/rateschedule.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace kuv {

// What a usage's charge depends on besides the station's row: the café's minimum charge, its
// default rate and its rate schedule. Every view of a charge and the usage record read them
// the same way, so they show one figure.
struct ChargeTerms {
    qint64 minimumPercent = 0; // the minimum charge, whole percent of the hourly rate
    Money defaultRate;         // the rate of a station that has none
    RateSchedule schedule;     // the rates by time of day
    // The prepaid tickets in use on a station: their usage was paid when they were sold.
    QSet<QString> ticketsInUse;

    // The café's terms with the default rate in `defaultRateText` (the console's field, or
    // RATEPERHR), read by its leading number. A schedule that cannot be read leaves the
    // station's rate in force, as before there was one, and is logged.
    static ChargeTerms read(const QSqlDatabase &cafe, const QString &defaultRateText);
    // The same with the café's stored default rate, for views that have no console field.
    static ChargeTerms read(const QSqlDatabase &cafe);

    // These terms as they hold for the station with PC key `stationId`: the rate of its zone
    // (where the zone has one) for a station without a rate, and the zone's schedule lines
    // (where it has any) instead of the café's. A zone that cannot be read leaves these terms,
    // and is logged.
    ChargeTerms forStation(const QSqlDatabase &cafe, qint64 stationId) const;
};

} // namespace kuv
