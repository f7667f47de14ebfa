#pragma once

#include "common/money.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// Where a usage's rate comes from: the station's own rate, else the café's default rate per
// hour (global variable RATEPERHR); the minimum charge is a percent of the hourly rate
// (MINIMUM_%_RATEPERHR).
namespace Rates {

// The default rate per hour as stored (callers read its leading number); "0" when the
// variable is missing or cannot be read.
QString DefaultRatePerHr(const QSqlDatabase &cafe);

// The minimum charge percent: the leading number of the first variable whose ID, without
// surrounding spaces, is MINIMUM_%_RATEPERHR; 0 when there is none.
double MinMinRatePerHr(const QSqlDatabase &cafe);

// A named rate of table RATES.
struct NamedRate {
    qint64 id = 0;
    QString description;
    Money rate;
};

// Every named rate in the table's order, duplicates included.
std::optional<QList<NamedRate>> namedRates(const QSqlDatabase &cafe, QString *error = nullptr);

} // namespace Rates

} // namespace kuv
