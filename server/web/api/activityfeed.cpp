/*
 * Numbers the log's entries as they arrive and keeps the latest in memory, so that a reader can
 * ask for those after a number it knows.
 */
#include "server/web/api/activityfeed.h"

namespace kuv {

ActivityFeed::ActivityFeed(ActivityLog &log, QObject *parent)
    : QObject(parent)
{
    // What was logged before the web started listening counts too, oldest first.
    const QList<ActivityLog::Entry> &earlier = log.entries();
    // The log lists its newest entry first, so walking it backwards gives the oldest the number 1.
    for (auto it = earlier.crbegin(); it != earlier.crend(); ++it)
        m_entries.append({++m_last, *it});
    connect(&log, &ActivityLog::entryAdded, this, [this](const ActivityLog::Entry &entry) {
        m_entries.append({++m_last, entry});
        // Numbers are not reused: after entry 501 the list holds 2 to 501.
        if (m_entries.size() > KEPT)
            m_entries.removeFirst();
    });
}

QList<ActivityFeed::Numbered> ActivityFeed::since(qint64 since) const
{
    QList<Numbered> newer;
    for (const Numbered &numbered : m_entries) {
        if (numbered.number > since)
            newer.append(numbered);
    }
    return newer;
}

} // namespace kuv
