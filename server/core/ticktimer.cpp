#include "server/core/ticktimer.h"

TickTimer::TickTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(DEFAULT_INTERVAL_MS);
    connect(&m_timer, &QTimer::timeout, this, &TickTimer::tick);
}

void TickTimer::setInterval(int milliseconds)
{
    // A zero interval would fire continuously; one second is the shortest tick.
    m_timer.setInterval(qMax(1000, milliseconds));
}

void TickTimer::hold()
{
    ++m_holds;
    m_timer.stop();
}

void TickTimer::release()
{
    if (m_holds > 0 && --m_holds == 0)
        m_timer.start();
}
