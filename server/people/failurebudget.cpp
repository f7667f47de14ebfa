#include "server/people/failurebudget.h"

#include "common/clock.h"

#include <algorithm>

namespace kuv {

namespace {

// Beyond this many failures in the window the hold is the longest anyway.
constexpr qsizetype KEPT_FAILURES = 64;

} // namespace

FailureBudget::FailureBudget(const Clock &clock)
    : m_clock(clock)
{
}

QStringList FailureBudget::keysFor(const QString &address, const QString &name)
{
    return {QStringLiteral("address:") + address.trimmed(), QStringLiteral("name:") + name.trimmed().toCaseFolded()};
}

int FailureBudget::fail(const QStringList &keys)
{
    const qint64 now = m_clock.now().toUTC().toMSecsSinceEpoch();
    forgetOld(now);
    int worst = 0;
    for (const QString &key : keys)
        worst = std::max(worst, count(key, now));
    const int beyond = worst - m_limits.freeFailures;
    if (beyond <= 0)
        return 0;
    qint64 hold = m_limits.firstHoldMs;
    for (int i = 1; i < beyond && hold < m_limits.longestHoldMs; ++i)
        hold *= 2;
    return int(std::min<qint64>(hold, m_limits.longestHoldMs));
}

int FailureBudget::count(const QString &key, qint64 now)
{
    QList<qint64> &times = m_failures[key];
    while (!times.isEmpty() && now - times.first() >= m_limits.windowMs)
        times.removeFirst();
    times.append(now);
    if (times.size() > KEPT_FAILURES)
        times.removeFirst();
    return int(times.size());
}

// Keys whose failures have all left the window are dropped now and then, so a guesser who
// tries many names leaves nothing behind for long.
void FailureBudget::forgetOld(qint64 now)
{
    if (now - m_lastSweep < m_limits.windowMs)
        return;
    m_lastSweep = now;
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (it->isEmpty() || now - it->last() >= m_limits.windowMs)
            it = m_failures.erase(it);
        else
            ++it;
    }
}

} // namespace kuv
