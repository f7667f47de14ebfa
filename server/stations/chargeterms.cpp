#include "server/stations/chargeterms.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/stations/rates.h"
#include "server/stations/stationslog.h"
#include "server/stations/zones.h"

namespace kuv {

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
    return terms;
}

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
    if (!*zone)
        return *this;
    ChargeTerms terms = *this;
    if ((*zone)->ratePerHour > 0)
        terms.defaultRate = Money::fromDouble((*zone)->ratePerHour).value_or(defaultRate);
    QString error;
    if (const std::optional<RateSchedule> lines = RateSchedule::readZone(cafe, (*zone)->id, &error)) {
        if (!lines->isEmpty())
            terms.schedule = *lines;
    } else {
        qCWarning(lcStations) << "zone's rate schedule not read, the café's holds:" << error;
    }
    return terms;
}

} // namespace kuv
