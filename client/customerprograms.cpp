#include "customerprograms.h"

#include "client/customersession.h"
#include "client/shell/stationshell.h"
#include "common/ctlreg.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

QString procFile(qint64 pid, const char *name)
{
    return u"/proc/"_s + QString::number(pid) + u'/' + QLatin1String(name);
}

// The fields of /proc/PID/stat after the program name ("pid (comm) state ppid ..."): the
// first is the state; none when the process has gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(procFile(pid, "stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The program name may hold spaces and parentheses: the fields follow its last ')'.
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// The parent of a process; 0 when gone.
qint64 parentOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The start time is field 22 of the line, the 20th after the name.
constexpr int START_FIELD = 19;

} // namespace

CustomerPrograms::CustomerPrograms(StationShell &shell, const ctlReg &registry, Actions actions,
                                   LineWriter writer, const CustomerSession &session)
    : m_shell(shell)
    , m_session(session)
    , m_registry(registry)
    , m_actions(actions)
    , m_writer(std::move(writer))
{
}

QList<qint64> CustomerPrograms::ancestorsOf(qint64 pid)
{
    QList<qint64> ancestors;
    for (qint64 parent = parentOf(pid); parent > 0 && !ancestors.contains(parent);
         parent = parentOf(parent))
        ancestors.append(parent);
    return ancestors;
}

QString CustomerPrograms::nameOf(qint64 pid)
{
    QFile comm(procFile(pid, "comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

std::optional<qint64> CustomerPrograms::startOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() <= START_FIELD)
        return std::nullopt;
    return fields.at(START_FIELD).toLongLong();
}

bool CustomerPrograms::isCustomerUser(qint64 pid) const
{
    const std::optional<uint> owner = CustomerSession::ownerOf(pid);
    return owner && (*owner == ::getuid() || owner == m_session.uid());
}

CustomerPrograms::Mode CustomerPrograms::mode(QLatin1String name) const
{
    const std::optional<qint32> setting =
        m_registry.fGetLong(ctlReg::HKEY_LOCAL_MACHINE, SETTINGS_KEY, name);
    if (setting)
        return *setting != 0 ? Mode::End : Mode::Off;
    // Unset: a real station ends them; a dry run (a demonstration on someone's own desktop)
    // only says what it would end.
    return m_actions == Actions::Real ? Mode::End : Mode::NameOnly;
}

QList<qint64> CustomerPrograms::customerWindowProcesses() const
{
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> kept = ancestorsOf(self);
    kept.append(self);
    QList<qint64> customer;
    for (const qint64 pid : m_shell.windowProcesses()) {
        if (!kept.contains(pid) && isCustomerUser(pid))
            customer.append(pid);
    }
    return customer;
}

void CustomerPrograms::endAll()
{
    const Mode how = mode(CLOSE_AT_LOCK);
    if (how == Mode::Off)
        return;
    if (m_session.uid()) {
        endSession(how);
        return;
    }
    for (const qint64 pid : customerWindowProcesses())
        end(pid, how);
}

void CustomerPrograms::endSession(Mode how)
{
    const QString what = u"the customer's session (user "_s + m_session.user() + u"): "_s;
    if (how != Mode::End) {
        m_writer(u"dry-run: would end "_s + what + QString::number(m_session.processes().size())
                 + u" processes"_s);
        return;
    }
    const int ended = m_session.end();
    m_writer((m_actions == Actions::DryRun ? u"dry-run: ended "_s : u"ended "_s) + what
             + QString::number(ended) + u" processes"_s);
}

void CustomerPrograms::freeTheInput()
{
    const Mode how = mode(CLOSE_HOLDING_INPUT);
    if (how == Mode::Off)
        return;
    const QString prefix = m_actions == Actions::DryRun ? u"dry-run: "_s : QString();
    m_writer(prefix + u"another program holds the keyboard or pointer: "_s
             + (how == Mode::End ? u"closing"_s : u"would close"_s) + u" the customer's windows"_s);
    if (how != Mode::End)
        return;
    m_shell.closeAllWindows();
    // Whatever still shows a window after the grace is ended like a program left behind.
    QTimer::singleShot(KILL_AFTER_MS, &m_timerContext, [this] {
        for (const qint64 pid : customerWindowProcesses())
            end(pid, Mode::End);
    });
}

void CustomerPrograms::end(qint64 pid, Mode how)
{
    const QString name = nameOf(pid);
    const QString what = QString::number(pid) + u" ("_s + name + u')';
    if (m_actions == Actions::DryRun)
        m_writer(u"dry-run: "_s + (how == Mode::End ? u"end program "_s : u"would end program "_s) + what);
    else
        m_writer(u"ending program "_s + what);
    if (how != Mode::End)
        return;
    const std::optional<qint64> start = startOf(pid);
    ::kill(pid_t(pid), SIGTERM);
    // A program that catches the request, renames itself or is stopped does not get to
    // stay; a process that took the number over meanwhile started later and is spared.
    QTimer::singleShot(KILL_AFTER_MS, [pid, start] {
        if (start && startOf(pid) == start)
            ::kill(pid_t(pid), SIGKILL);
    });
}

} // namespace kuvclient
