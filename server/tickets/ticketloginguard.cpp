/*
 * Counts each address's wrong ticket logins and refuses that address for a while once too many
 * fall close together. fail() records the times and sets the end of a block, and blocked() lifts
 * it once it has run out.
 */
#include "server/tickets/ticketloginguard.h"

#include "common/clock.h"

#include <QDateTime>

namespace kuv {

TicketLoginGuard::TicketLoginGuard(const Clock &clock)
    : m_clock(clock)
{
}

qint64 TicketLoginGuard::nowMs() const
{
    return m_clock.now().toUTC().toMSecsSinceEpoch();
}

bool TicketLoginGuard::blocked(const QString &address)
{
    const auto until = m_blockedUntil.constFind(address);
    if (until == m_blockedUntil.constEnd())
        return false;
    if (nowMs() < *until)
        return true;
    m_blockedUntil.erase(until);
    return false;
}

bool TicketLoginGuard::fail(const QString &address)
{
    const qint64 now = nowMs();
    QList<qint64> &times = m_failures[address];
    // Failures at minutes 0, 3, 6, 9 and 10 leave four counted, as one exactly WINDOW_MS old is
    // dropped.
    while (!times.isEmpty() && now - times.first() >= WINDOW_MS)
        times.removeFirst();
    times.append(now);
    if (times.size() < FAILURES)
        return false;
    // The block starts afresh: the failures that earned it are spent.
    m_failures.remove(address);
    m_blockedUntil.insert(address, now + BLOCK_MS);
    return true;
}

} // namespace kuv
