#include "server/stations/chargeterms.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/stations/rates.h"
#include "server/stations/stationslog.h"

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

} // namespace kuv
