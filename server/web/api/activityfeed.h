#pragma once

#include "server/core/activitylog.h"

#include <QList>
#include <QObject>

namespace kuv {

// The activity log as the web reads it: every entry numbered from 1 since the server
// started, the newest KEPT of them kept, so a page that asks for the entries after the last
// one it saw misses none while it keeps up (the log itself empties itself every 101 entries).
class ActivityFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int KEPT = 500;

    struct Numbered {
        qint64 number = 0;
        ActivityLog::Entry entry;
    };

    explicit ActivityFeed(ActivityLog &log, QObject *parent = nullptr);

    // The kept entries numbered above `since`, oldest first.
    QList<Numbered> since(qint64 since) const;
    qint64 last() const { return m_last; }

private:
    QList<Numbered> m_entries;
    qint64 m_last = 0;
};

} // namespace kuv
