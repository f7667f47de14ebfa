#pragma once

#include <QObject>

class Clock;
class LockScreen;

// The station's own guards on the lock screen's `Timer1` (800 ms): the client countdown,
// which ends the use of the station when its minutes have passed even without a server, and
// the clock watchdog, which locks the station when its clock is set back behind the moment
// the program started or the countdown began (setting it back would stretch the paid time).
class Watchdog : public QObject
{
    Q_OBJECT
public:
    // Ticks with `Timer1` of the lock screen from now on.
    Watchdog(LockScreen &lockScreen, const Clock &clock, QObject *parent = nullptr);

public Q_SLOTS:
    // One tick: first the countdown, then the clock.
    void tick();

private:
    void keepCountdown();
    void watchClock();
    bool openMode() const;

    LockScreen &m_lockScreen;
    const Clock &m_clock;
};
