/*
 * Reads the machine's current local time behind the Clock interface.
 */
#include "common/clock.h"

#include <utility>

Clock::~Clock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

