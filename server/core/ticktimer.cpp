#include "server/core/ticktimer.h"

namespace kuv {

TickTimer::TickTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &TickTimer::fire);
}

void TickTimer::setInterval(int milliseconds)
{
    // A zero interval would fire continuously; one second is the shortest tick.
    m_interval = qMax(1000, milliseconds);
    m_due.reset();
    m_timer.setInterval(m_interval);
}

void TickTimer::switchOn()
{
    if (m_holds > 0 || m_timer.isActive())
        return;
    const qint64 untilDue = m_due ? qMax<qint64>(0, m_due->remainingTime()) : m_interval;
    m_due.reset();
    m_timer.start(int(untilDue));
}

void TickTimer::switchOff()
{
    if (m_timer.isActive())
        m_due = QDeadlineTimer(m_timer.remainingTime());
    m_timer.stop();
}

void TickTimer::fire()
{
    // The first tick after switching on may have come early, at the moment it was due; the
    // ones after it come at the interval again.
    if (m_timer.interval() != m_interval)
        m_timer.start(m_interval);
    Q_EMIT tick();
}

void TickTimer::hold()
{
    ++m_holds;
    switchOff();
}

void TickTimer::release()
{
    if (m_holds > 0 && --m_holds == 0)
        switchOn();
}

} // namespace kuv
