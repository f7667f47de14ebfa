#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class QWindow;

namespace kuvclient {

// The desktop and system operations the station program needs from the machine it runs
// on: the lock window above everything, the task bar, task switching, minimising and
// freezing the other windows, their titles, closing one, and power, name and clock.
//
// No operation reports a failure to its caller: the station has nobody to tell, so a
// shell that cannot do something skips it (and may say so on standard error).
class StationShell
{
public:
    enum class TaskSwitching { Allowed, Blocked };

    virtual ~StationShell() = default;

    // --- The lock window ---------------------------------------------------------------

    // Keeps the shown `window` above every other window, covering the whole screen (task
    // bar included), with keyboard and pointer held by it so nothing else can be reached.
    virtual void coverScreen(QWindow *window) = 0;
    // Lets go of the keyboard and pointer and stops keeping `window` on top.
    virtual void releaseScreen(QWindow *window) = 0;
    // Raises `window` above all others once.
    virtual void raiseToTop(QWindow *window) = 0;
    // Stands the shown `dialog` of the lock window above it, with keyboard and pointer,
    // until releaseDialog: a message of the lock screen must be seen and answered while the
    // lock window is kept above everything else. (The dialog's native window may be made
    // anew while it closes, so the release names none.)
    virtual void holdDialog(QWindow *dialog) = 0;
    virtual void releaseDialog() = 0;
    // Calls `handler` whenever another program has kept the lock window from holding the
    // keyboard and pointer for a while (and again while it lasts). A shell that cannot
    // tell never calls it.
    virtual void whenInputWithheld(std::function<void()> handler) { Q_UNUSED(handler) }

    // --- The desktop -------------------------------------------------------------------

    virtual void hideTaskBar() = 0;
    virtual void showTaskBar() = 0;
    // Blocks (or allows again) the key combinations that switch tasks or reach the
    // session's secure keys (Alt-Tab, Ctrl-Alt-Del, ...).
    virtual void setTaskSwitching(TaskSwitching state) = 0;
    virtual void minimizeAllWindows() = 0;
    // While frozen no window of the desktop receives keyboard or pointer input.
    virtual void freezeAllWindows() = 0;
    virtual void unfreezeAllWindows() = 0;

    // Titles of the top-level windows of running programs, bottom to top; untitled
    // windows are left out and the same title may appear more than once.
    virtual QStringList topLevelWindowTitles() = 0;
    // Asks the first top-level window whose title is exactly `title` to close. False when
    // there is none.
    virtual bool closeWindowByTitle(const QString &title) = 0;
    // The processes that own the top-level windows of running programs, each once. A shell
    // that cannot tell gives none.
    virtual QList<qint64> windowProcesses() { return {}; }
    // Asks every top-level window of running programs to close.
    virtual void closeAllWindows() {}
    // Empties the clipboard and the other selections: nobody owns them any more.
    virtual void emptySelections() {}

    // --- The machine -------------------------------------------------------------------

    virtual void shutDown() = 0;
    virtual void restart() = 0;
    virtual QString computerName() = 0;
    virtual void setComputerName(const QString &name) = 0;
    // The clock keeps its time of day when the date is set, and its date when the time is.
    virtual void setDate(const QDate &date) = 0;
    virtual void setTime(const QTime &time) = 0;
};

} // namespace kuvclient
