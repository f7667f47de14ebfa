#include "delayedlocktimer.h"

#include "common/clock.h"

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

constexpr int TICK_MS = 1000;

} // namespace

DelayedLockTimer::DelayedLockTimer(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_timer.setObjectName(u"Timer2"_s);
    m_timer.setInterval(TICK_MS);
    connect(&m_timer, &QTimer::timeout, this, &DelayedLockTimer::tick);
}

void DelayedLockTimer::switchOn()
{
    if (m_due)
        return;
    m_lastSeen = m_clock.now();
    m_due = m_lastSeen.addSecs(DELAY_SECONDS);
    m_timer.start();
}

void DelayedLockTimer::switchOff()
{
    m_due.reset();
    m_timer.stop();
}

void DelayedLockTimer::tick()
{
    if (!m_due)
        return;
    const QDateTime now = m_clock.now();
    if (now < m_lastSeen)
        m_due = m_due->addMSecs(m_lastSeen.msecsTo(now));
    m_lastSeen = now;
    if (now < *m_due)
        return;
    switchOff();
    Q_EMIT due();
}

} // namespace kuvclient
