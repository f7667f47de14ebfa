/*
 * Converts between QDateTime and a day count whose fraction is the time of day.
 */
#include "server/core/dateserial.h"

#include <cmath>

namespace kuv {

namespace {

const QDate SERIAL_ZERO(1899, 12, 30);
constexpr double MS_PER_DAY = 86'400'000.0;

} // namespace

double toDateSerial(const QDateTime &when)
{
    return double(SERIAL_ZERO.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / MS_PER_DAY;
}

QDateTime fromDateSerial(double serial)
{
    // Floor keeps the fraction non-negative for negative serials: -0.25 becomes day -1 plus 0.75.
    const double days = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - days) * MS_PER_DAY));
    return QDateTime(SERIAL_ZERO.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

} // namespace kuv
