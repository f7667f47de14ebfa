#pragma once

#include "systemcontrol.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>

class Clock;

namespace kuvclient {

// Power, name and clock through systemd's services on the system bus: logind
// (PowerOff, Reboot), hostnamed (SetStaticHostname) and timedated (SetTime). The calls do
// not wait for their answers; a refusal (no permission, NTP keeps the clock) is written
// to the shell's log and otherwise ignored.
class SystemdControl : public QObject, public SystemControl
{
    Q_OBJECT
public:
    explicit SystemdControl(const Clock &clock,
                            const QDBusConnection &bus = QDBusConnection::systemBus(),
                            QObject *parent = nullptr);

    void powerOff() override;
    void reboot() override;
    // The host name hostnamed reports, else the kernel's.
    QString hostName() override;
    // An empty name is not sent: hostnamed would take it as "forget the static name".
    void setHostName(const QString &name) override;
    void setDate(const QDate &date) override;
    void setTime(const QTime &time) override;

private:
    void call(const QString &service, const QString &path, const QString &interface,
              const QString &method, const QVariantList &arguments);
    void setClock(const QDateTime &localTime);

    const Clock &m_clock;
    QDBusConnection m_bus;
};

} // namespace kuvclient
