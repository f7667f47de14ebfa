#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace kuv {

// The time-keeping tick `Timer1`. Operations that write station rows switch it off at
// their start and on at their end; running() tells a re-entered tick that one is already
// walking the station table.
class TickTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_INTERVAL_MS = 20000;

    explicit TickTimer(QObject *parent = nullptr);

    void setInterval(int milliseconds);
    int interval() const { return m_interval; }
    // Switching on keeps the moment the next tick was due when the tick was switched off,
    // and a tick that fell due meanwhile runs at once: operations that come faster than the
    // interval would otherwise put the tick off for as long as they keep coming. While the
    // tick is held, or already on, switching it on does nothing.
    void switchOn();
    void switchOff();
    bool isOn() const { return m_timer.isActive(); }
    // Milliseconds until the next tick; -1 while the tick is off.
    int remainingTime() const { return m_timer.remainingTime(); }

    // Keeps the tick off for a window during which no tick may run at all, whatever other
    // operations switch on at their end meanwhile; the last release switches it on again.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }

Q_SIGNALS:
    void tick();

private:
    void fire();

    QTimer m_timer;
    int m_interval = DEFAULT_INTERVAL_MS;
    // When the next tick was due as the tick was switched off.
    std::optional<QDeadlineTimer> m_due;
    int m_holds = 0;
};

// Switches the tick off for the lifetime of an operation and back on at its end, whatever
// path the operation leaves by.
class TickPause
{
public:
    explicit TickPause(TickTimer &tick)
        : m_tick(tick)
    {
        m_tick.switchOff();
    }
    ~TickPause() { m_tick.switchOn(); }
    TickPause(const TickPause &) = delete;
    TickPause &operator=(const TickPause &) = delete;

private:
    TickTimer &m_tick;
};

// Holds the tick for the lifetime of a window that must see no tick.
class TickHold
{
public:
    explicit TickHold(TickTimer &tick)
        : m_tick(tick)
    {
        m_tick.hold();
    }
    ~TickHold() { m_tick.release(); }
    TickHold(const TickHold &) = delete;
    TickHold &operator=(const TickHold &) = delete;

private:
    TickTimer &m_tick;
};

} // namespace kuv
