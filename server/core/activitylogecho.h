#pragma once

#include "server/core/activitylog.h"

#include <QObject>
#include <QString>

#include <cstdio>

namespace kuv {

// Copies every activity log entry to a stream, standard error in the server program, one
// line an entry with a sortable time stamp, so that a terminal or a service manager's journal
// keeps what the console's list shows (the list itself forgets after 101 entries).
class ActivityLogEcho : public QObject
{
    Q_OBJECT
public:
    ActivityLogEcho(ActivityLog &log, std::FILE *stream, QObject *parent = nullptr);

    // "log: 2026-12-13 13:05:09 Start -> PC01 ..." with line breaks and other control
    // characters of the message written as escapes, so an entry never spans two lines.
    static QString line(const ActivityLog::Entry &entry);

private:
    std::FILE *m_stream;
};

} // namespace kuv
