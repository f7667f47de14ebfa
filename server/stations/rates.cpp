/*
 * Reads rate settings straight from the café database at each call and keeps nothing in between.
 * The first two functions turn a failed read into a default value, while namedRates reports it.
 */
#include "server/stations/rates.h"

#include "common/val.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"

namespace kuv {

namespace Rates {

QString DefaultRatePerHr(const QSqlDatabase &cafe)
{
    return GlobalVariables::read(cafe, GlobalVariables::RATEPERHR).value_or(QStringLiteral("0"));
}

double MinMinRatePerHr(const QSqlDatabase &cafe)
{
    auto query = runQuery(cafe, QStringLiteral("SELECT VAL FROM INITVAR WHERE TRIM(ID) = ?"),
                          {GlobalVariables::MINIMUM_RATE_PERCENT});
    // A failed query and a missing variable look the same to the caller.
    if (!query || !query->next())
        return 0;
    return Val(query->value(0).toString());
}

std::optional<QList<NamedRate>> namedRates(const QSqlDatabase &cafe, QString *error)
{
    auto query = runQuery(cafe, QStringLiteral("SELECT ID, DESCRIPT, RATE FROM RATES ORDER BY ID"));
    if (!succeeded(query, error))
        return std::nullopt;
    QList<NamedRate> rates;
    // A RATE that does not convert to Money keeps its entry in the list, with a default Money.
    while (query->next())
        rates.append({query->value(0).toLongLong(), query->value(1).toString(),
                      Money::fromDouble(query->value(2).toDouble()).value_or(Money())});
    return rates;
}

} // namespace Rates

} // namespace kuv
