#include "common/clock.h"

#include <utility>

Clock::~Clock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

void ManualClock::setNow(QDateTime t)
{
    m_now = std::move(t);
}

void ManualClock::advanceSeconds(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
}

void ManualClock::advanceMilliseconds(qint64 milliseconds)
{
    m_now = m_now.addMSecs(milliseconds);
}

QDateTime ManualClock::now() const
{
    return m_now;
}
