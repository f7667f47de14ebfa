/*
 * Serves code that takes a Clock one stored time, which a test sets or shifts to reach a later
 * moment without waiting.
 */
#pragma once

#include "common/clock.h"

#include <QDateTime>

// A clock that stands still until it is moved.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start)
        : m_now(std::move(start))
    {
    }

    void setNow(QDateTime t) { m_now = std::move(t); }
    // A negative count moves the clock back; an invalid start time stays invalid.
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMilliseconds(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};
