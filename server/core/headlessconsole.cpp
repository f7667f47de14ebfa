#include "server/core/headlessconsole.h"

#include "server/core/activitylog.h"

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

HeadlessConsole::HeadlessConsole(ActivityLog &log, QObject *parent)
    : QObject(parent)
{
    connect(&log, &ActivityLog::entryAdded, this, [](const ActivityLog::Entry &entry) {
        printLine(QStringLiteral("log: ") + entry.time + QLatin1Char(' ') + entry.message);
    });
}

void HeadlessConsole::announceStarted(const QString &programFolder)
{
    printLine(QStringLiteral("kuv: started in ") + programFolder);
}
