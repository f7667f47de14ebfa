#include "customerprograms.h"

#include "client/shell/stationshell.h"
#include "common/ctlreg.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

// The parent of a process from /proc/PID/stat ("pid (comm) state ppid ..."); 0 when gone.
qint64 parentOf(qint64 pid)
{
    QFile stat(procFile(pid, "stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The program name may hold spaces and parentheses: the fields follow its last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

} // namespace

CustomerPrograms::CustomerPrograms(StationShell &shell, const ctlReg &registry, Actions actions,
                                   LineWriter writer)
    : m_shell(shell)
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

bool CustomerPrograms::isCustomerUser(qint64 pid)
{
    const QFileInfo process(u"/proc/"_s + QString::number(pid));
    if (!process.exists())
        return false;
    const uint owner = process.ownerId();
    return owner == ::getuid() || owner != 0;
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
    for (const qint64 pid : customerWindowProcesses())
        end(pid, how);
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
    ::kill(pid_t(pid), SIGTERM);
    // A program that catches the request (or is stopped) does not get to stay; the name
    // check spares a process that took the number over meanwhile.
    QTimer::singleShot(KILL_AFTER_MS, [pid, name] {
        if (nameOf(pid) == name)
            ::kill(pid_t(pid), SIGKILL);
    });
}

} // namespace kuvclient
