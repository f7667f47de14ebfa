/*
 * Stamps each message with the clock's time, stores it newest first and signals it to listeners.
 */
#include "server/core/activitylog.h"

#include "common/clock.h"
#include "common/dateformats.h"

namespace kuv {

ActivityLog::ActivityLog(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void ActivityLog::LogWindow(const QString &text)
{
    // Entry 102 empties the list and counts as 1; cleared goes out before entryAdded, so listeners
    // can drop old rows first.
    if (m_counter < LIMIT) {
        ++m_counter;
    } else {
        m_counter = 1;
        m_entries.clear();
        Q_EMIT cleared();
    }
    const QDateTime now = m_clock.now();
    const Entry entry{logTimeColumn(now), text, now};
    m_entries.prepend(entry);
    Q_EMIT entryAdded(entry);
}

} // namespace kuv
