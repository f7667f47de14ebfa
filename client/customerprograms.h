#pragma once

#include <QList>
#include <QString>

#include <functional>

class StationShell;
class ctlReg;

// Ends the customer's programs when the lock comes up between two customers, so the next
// one finds neither the last one's windows nor a program left behind to watch or undo the
// lock. Ended are the processes that own a program window (panels and the window manager
// own none), belong to the station's own user and are neither the station program nor one
// of the processes that started it (its updater, the session).
//
// The registry value CloseProgramsAtLock (DWORD below SETTINGS_KEY, HKEY_LOCAL_MACHINE)
// switches it: 0 off, anything else on; missing is on. A dry run only writes what it would
// end unless the value is set, and writes each line in either case.
class CustomerPrograms
{
public:
    static constexpr QLatin1String SETTINGS_KEY{"SOFTWARE\\Kuvalon\\Client"};
    static constexpr QLatin1String CLOSE_AT_LOCK{"CloseProgramsAtLock"};
    // A program that ignores the request to end is killed after this.
    static constexpr int KILL_AFTER_MS = 2000;

    enum class Actions { Real, DryRun };
    using LineWriter = std::function<void(const QString &line)>;

    CustomerPrograms(StationShell &shell, const ctlReg &registry, Actions actions,
                     LineWriter writer);

    // Ends (or, in a dry run, names) every customer program now.
    void endAll();

    // The processes that started `pid`, its parent first, up to the first process.
    static QList<qint64> ancestorsOf(qint64 pid);
    // The program name of a process ("" once it has gone).
    static QString nameOf(qint64 pid);
    // True when the process runs as the same user as this one.
    static bool isOwnUser(qint64 pid);

private:
    enum class Mode { Off, NameOnly, End };
    Mode mode() const;
    void end(qint64 pid, Mode how);

    StationShell &m_shell;
    const ctlReg &m_registry;
    Actions m_actions;
    LineWriter m_writer;
};
