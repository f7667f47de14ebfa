/*
 * Each operation appends its name, and its argument where that is text, a date, a time or a
 * switching state, to calls. Those that would leave a lasting state also update the matching
 * public field, which a test can read or preset. Window pointers are ignored, so calls does not
 * tell which window was meant.
 */
#include "support/recordingshell.h"

using namespace Qt::StringLiterals;

void RecordingShell::coverScreen(QWindow *)
{
    calls += u"coverScreen"_s;
    covered = true;
}

void RecordingShell::releaseScreen(QWindow *)
{
    calls += u"releaseScreen"_s;
    covered = false;
}

void RecordingShell::raiseToTop(QWindow *)
{
    calls += u"raiseToTop"_s;
}

void RecordingShell::holdDialog(QWindow *)
{
    calls += u"holdDialog"_s;
}

void RecordingShell::releaseDialog()
{
    calls += u"releaseDialog"_s;
}

void RecordingShell::hideTaskBar()
{
    calls += u"hideTaskBar"_s;
    taskBarVisible = false;
}

void RecordingShell::showTaskBar()
{
    calls += u"showTaskBar"_s;
    taskBarVisible = true;
}

void RecordingShell::setTaskSwitching(TaskSwitching state)
{
    calls += state == TaskSwitching::Blocked ? u"setTaskSwitching Blocked"_s
                                             : u"setTaskSwitching Allowed"_s;
    taskSwitching = state;
}

void RecordingShell::minimizeAllWindows()
{
    calls += u"minimizeAllWindows"_s;
}

void RecordingShell::freezeAllWindows()
{
    calls += u"freezeAllWindows"_s;
    frozen = true;
}

void RecordingShell::unfreezeAllWindows()
{
    calls += u"unfreezeAllWindows"_s;
    frozen = false;
}

QStringList RecordingShell::topLevelWindowTitles()
{
    calls += u"topLevelWindowTitles"_s;
    return windowTitles;
}

bool RecordingShell::closeWindowByTitle(const QString &title)
{
    // The request is recorded even when no title matches. Only the first exact match is removed,
    // so with two windows titled "A" one remains and the result is true; without a match it is
    // false.
    calls += u"closeWindowByTitle "_s + title;
    return windowTitles.removeOne(title);
}

void RecordingShell::shutDown()
{
    calls += u"shutDown"_s;
}

void RecordingShell::restart()
{
    calls += u"restart"_s;
}

QString RecordingShell::computerName()
{
    // A plain read that leaves no entry in calls, unlike topLevelWindowTitles.
    return name;
}

void RecordingShell::setComputerName(const QString &newName)
{
    calls += u"setComputerName "_s + newName;
    name = newName;
}

void RecordingShell::setDate(const QDate &date)
{
    calls += u"setDate "_s + date.toString(Qt::ISODate);
}

void RecordingShell::setTime(const QTime &time)
{
    // Milliseconds are dropped: 09:05:07.250 is recorded as "setTime 09:05:07".
    calls += u"setTime "_s + time.toString(u"HH:mm:ss"_s);
}
