#pragma once

#include "client/stationregistry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ctlReg;

namespace kuvclient {

class CustomerSession;
class StationShell;

// Ends the customer's programs when the lock comes up between two customers, so the next
// one finds neither the last one's windows nor a program left behind to watch or undo the
// lock. With a customer user (CustomerSession) the whole of its session ends: every
// process of that user. Otherwise ended are the processes that own a program window (the
// X server names the client that made each window; panels and the window manager own
// none), belong to the customer (isCustomerUser) and are neither the station program nor
// one of the processes that started it (its updater, the session).
//
// The registry value CloseProgramsAtLock (DWORD below SETTINGS_KEY, HKEY_LOCAL_MACHINE)
// switches it: 0 off, anything else on; missing is on. A dry run only writes what it would
// end unless the value is set, and writes each line in either case.
//
// A program of the customer's that holds the keyboard or pointer keeps the lock from
// holding them; its windows are then closed, and a program still owning a window after
// KILL_AFTER_MS is ended. CloseProgramsHoldingInput switches that the same way.
class CustomerPrograms
{
public:
    static constexpr QLatin1String SETTINGS_KEY = StationRegistry::SETTINGS_KEY;
    static constexpr QLatin1String CLOSE_AT_LOCK{"CloseProgramsAtLock"};
    static constexpr QLatin1String CLOSE_HOLDING_INPUT{"CloseProgramsHoldingInput"};
    // A program that ignores the request to end is killed after this.
    static constexpr int KILL_AFTER_MS = 2000;

    enum class Actions { Real, DryRun };
    using LineWriter = std::function<void(const QString &line)>;

    CustomerPrograms(StationShell &shell, const ctlReg &registry, Actions actions,
                     LineWriter writer, const CustomerSession &session);

    // Ends (or, in a dry run, names) every customer program now.
    void endAll();
    // Closes the customer's windows because one of them keeps the lock from the input.
    void freeTheInput();

    // The processes that started `pid`, its parent first, up to the first process.
    static QList<qint64> ancestorsOf(qint64 pid);
    // The program name of a process ("" once it has gone).
    static QString nameOf(qint64 pid);
    // True for a process of the station's own user (a station run as the customer) or of
    // the customer user of the session; never another user's.
    bool isCustomerUser(qint64 pid) const;
    // When the process started (clock ticks since boot); nothing once it has gone. A
    // number taken over by a new process has another start.
    static std::optional<qint64> startOf(qint64 pid);

private:
    enum class Mode { Off, NameOnly, End };
    Mode mode(QLatin1String setting) const;
    QList<qint64> customerWindowProcesses() const;
    void end(qint64 pid, Mode how);

    void endSession(Mode how);

    StationShell &m_shell;
    const CustomerSession &m_session;
    const ctlReg &m_registry;
    Actions m_actions;
    LineWriter m_writer;
    // Owns the pending kill rounds, which end with this object.
    QObject m_timerContext;
};

} // namespace kuvclient
