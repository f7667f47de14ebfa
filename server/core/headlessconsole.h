#pragma once

#include <QObject>

class ActivityLog;

// An unattended server's console: the activity log goes to standard error, one line an
// entry, so an administrator (or a service manager's journal) can follow it.
class HeadlessConsole : public QObject
{
    Q_OBJECT
public:
    explicit HeadlessConsole(ActivityLog &log, QObject *parent = nullptr);

    // One line saying that the server is up and where its program folder is.
    static void announceStarted(const QString &programFolder);
};
