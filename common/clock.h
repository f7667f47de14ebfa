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

