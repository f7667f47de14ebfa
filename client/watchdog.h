#pragma once

#include "client/runninggap.h"

#include <QDateTime>
#include <QObject>

#include <optional>

class Clock;

namespace kuvclient {

class LockScreen;

// The station's own guards on the lock screen's `Timer1` (800 ms): the client countdown,
// which ends the use of the station when its minutes have passed even without a server, and
// the clock watchdog, which locks the station when its clock is set back behind the moment
// the program started or the countdown began (setting it back would stretch the paid time).
// Both count between instants: a change of time zone or of daylight-saving time moves the
// local time of day but neither stretches the countdown nor counts as a clock set back. A
// program stopped (SIGSTOP) and continued finds the stopped time counted when it wakes.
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
    // Says when the program had stopped running: the countdown, kept by the clock, has
    // counted that time all the same.
    void noteGap();
    void keepCountdown();
    void watchClock();
    // Logs a change of the local time's offset from UTC, which is no clock set back.
    void noteZoneChange(const QDateTime &now);
    bool openMode() const;

    LockScreen &m_lockScreen;
    const Clock &m_clock;
    std::optional<int> m_utcOffset;
    RunningGap m_gap;
};

} // namespace kuvclient
