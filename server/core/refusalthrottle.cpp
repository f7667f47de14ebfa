/*
 * Gives each key one log line per window and counts what is suppressed in between; leftOutText()
 * turns the count admit() returns into the suffix of the next line.
 */
#include "server/core/refusalthrottle.h"

namespace kuv {

std::optional<int> RefusalThrottle::admit(const QString &wanted, qint64 nowMs)
{
    if (!m_entries.contains(wanted) && m_entries.size() >= m_keysKept)
        forgetOld(nowMs);
    // Still full: the newcomers share one line.
    const QString key = m_entries.contains(wanted) || m_entries.size() < m_keysKept ? wanted : QString();
    const auto found = m_entries.find(key);
    if (found != m_entries.end() && nowMs - found->loggedAtMs < m_windowMs) {
        ++found->leftOut;
        return std::nullopt;
    }
    // A new key gets a default entry here, so it returns 0. With a 10000 ms window and a line
    // logged at 0, refusals at 3000 and 9999 are counted and the one at 10000 returns 2.
    Entry &entry = m_entries[key];
    const int leftOut = entry.leftOut;
    entry = Entry{nowMs, 0};
    return leftOut;
}

void RefusalThrottle::forgetOld(qint64 nowMs)
{
    // At most once a window: a sweep reads every key.
    if (m_sweptAtMs && nowMs - *m_sweptAtMs < m_windowMs)
        return;
    m_sweptAtMs = nowMs;
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (nowMs - entry->loggedAtMs >= m_windowMs)
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
}

QString leftOutText(int leftOut)
{
    return leftOut > 0 ? QStringLiteral(" (%1 more left out)").arg(leftOut) : QString();
}

} // namespace kuv
