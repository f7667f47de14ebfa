#pragma once

#include <QDateTime>

namespace kuv {

// A moment as a date serial number, the way BILLOTHERS.START stores when a charge was
// added: whole days since 30 December 1899 plus the time as a fraction of a day
// (13 December 2026 18:00 is 46369.75).
double toDateSerial(const QDateTime &when);

// The moment a date serial number stands for, in local time.
QDateTime fromDateSerial(double serial);

} // namespace kuv
