#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class Clock;

namespace kuvclient {

// The Delayed lock (`Timer2`): once switched on, it falls due 60 seconds later by the
// clock, once, and is off again. Switching it on while it is on changes nothing, so the
// first of several requests sets the moment; switching it off cancels it. When the clock
// is set back meanwhile, the moment moves back with it, so the wait still ends (a clock
// set back by a customer is exactly when the lock must come).
class DelayedLockTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DELAY_SECONDS = 60;

    explicit DelayedLockTimer(const Clock &clock, QObject *parent = nullptr);

    void switchOn();
    void switchOff();
    bool isOn() const { return m_due.has_value(); }

    // Looks at the clock: when the moment has come, switches off and emits due(). The
    // timer calls it every second while the lock is on; tests call it after moving a
    // manual clock.
    void tick();

Q_SIGNALS:
    void due();

private:
    const Clock &m_clock;
    std::optional<QDateTime> m_due;
    QDateTime m_lastSeen;
    QTimer m_timer;
};

} // namespace kuvclient
