#include "server/core/activitylog.h"

#include "common/clock.h"
#include "common/dateformats.h"

#include <cstdio>

ActivityLog::ActivityLog(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void ActivityLog::LogWindow(const QString &text)
{
    if (m_counter < LIMIT) {
        ++m_counter;
    } else {
        m_counter = 1;
        m_entries.clear();
        Q_EMIT cleared();
    }
    const Entry entry{logTimeColumn(m_clock.now()), text};
    m_entries.prepend(entry);
    Q_EMIT entryAdded(entry);
}
