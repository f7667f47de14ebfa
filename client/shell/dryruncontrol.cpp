#include "dryruncontrol.h"

#include <QSysInfo>

#include <cstdio>

namespace kuvclient {

using namespace Qt::StringLiterals;

DryRunControl::DryRunControl(LineWriter writer)
    : m_writer(std::move(writer))
    , m_hostName(QSysInfo::machineHostName())
{
    // Calling an empty std::function would throw. Only this default writer adds a newline; a given
    // one gets the bare line.
    if (!m_writer) {
        m_writer = [](const QString &line) {
            std::fputs(qPrintable(line + u'\n'), stderr);
            std::fflush(stderr);
        };
    }
}

void DryRunControl::write(const QString &action)
{
    m_writer(u"dry-run: "_s + action);
}

void DryRunControl::powerOff()
{
    write(u"power off"_s);
}

void DryRunControl::reboot()
{
    write(u"reboot"_s);
}

QString DryRunControl::hostName()
{
    return m_hostName;
}

void DryRunControl::setHostName(const QString &name)
{
    write(u"host name \""_s + name + u'"');
    // The name a real rename would give after the restart, so a demonstration shows it.
    m_hostName = name;
}

void DryRunControl::setDate(const QDate &date)
{
    write(u"date "_s + date.toString(Qt::ISODate));
}

void DryRunControl::setTime(const QTime &time)
{
    write(u"time "_s + time.toString(u"HH:mm:ss"_s));
}

} // namespace kuvclient
