#pragma once

#include <QDateTime>

// Every "now" of the programs comes from a Clock handed to the object that needs it, so that
// tests can move time by hand instead of waiting for it.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
};

// The machine's local time.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};

// A clock that stands still until it is moved.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start);

    void setNow(QDateTime t);
    void advanceSeconds(qint64 seconds);
    void advanceMilliseconds(qint64 milliseconds);
    QDateTime now() const override;

private:
    QDateTime m_now;
};
