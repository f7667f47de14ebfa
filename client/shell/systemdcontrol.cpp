#include "systemdcontrol.h"

#include "common/clock.h"
#include "shelllog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSysInfo>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

const auto LOGIN_SERVICE = u"org.freedesktop.login1"_s;
const auto LOGIN_PATH = u"/org/freedesktop/login1"_s;
const auto LOGIN_MANAGER = u"org.freedesktop.login1.Manager"_s;
const auto HOSTNAME_SERVICE = u"org.freedesktop.hostname1"_s;
const auto HOSTNAME_PATH = u"/org/freedesktop/hostname1"_s;
const auto TIMEDATE_SERVICE = u"org.freedesktop.timedate1"_s;
const auto TIMEDATE_PATH = u"/org/freedesktop/timedate1"_s;

// Nobody is at the station to answer a polkit question.
constexpr bool NOT_INTERACTIVE = false;
constexpr int PROPERTY_TIMEOUT_MS = 2000;

} // namespace

SystemdControl::SystemdControl(const Clock &clock, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_bus(bus)
{
}

void SystemdControl::call(const QString &service, const QString &path, const QString &interface,
                          const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The watcher is a child of this object, so calls still pending at destruction log nothing.
    // The lambda copies the method name because call() has returned by the time it runs.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [method](QDBusPendingCallWatcher *finished) {
                if (finished->isError())
                    qCWarning(lcShell).noquote() << method << "refused:" << finished->error().message();
                // The watcher is still emitting its signal here, so it must not be deleted at
                // once.
                finished->deleteLater();
            });
}

void SystemdControl::powerOff()
{
    call(LOGIN_SERVICE, LOGIN_PATH, LOGIN_MANAGER, u"PowerOff"_s, {NOT_INTERACTIVE});
}

void SystemdControl::reboot()
{
    call(LOGIN_SERVICE, LOGIN_PATH, LOGIN_MANAGER, u"Reboot"_s, {NOT_INTERACTIVE});
}

QString SystemdControl::hostName()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        HOSTNAME_SERVICE, HOSTNAME_PATH, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    message.setArguments({HOSTNAME_SERVICE, u"Hostname"_s});
    // Holds up the calling thread for at most 2000 ms; an error, a timeout or an empty name falls
    // through to QSysInfo.
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, PROPERTY_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Properties.Get wraps the value in a D-Bus variant, which has to be unpacked first.
        const QString name = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
        if (!name.isEmpty())
            return name;
    }
    return QSysInfo::machineHostName();
}

void SystemdControl::setHostName(const QString &name)
{
    if (name.isEmpty()) {
        qCWarning(lcShell, "empty computer name: the name is left as it is");
        return;
    }
    call(HOSTNAME_SERVICE, HOSTNAME_PATH, HOSTNAME_SERVICE, u"SetStaticHostname"_s,
         {name, NOT_INTERACTIVE});
}

void SystemdControl::setClock(const QDateTime &localTime)
{
    if (!localTime.isValid())
        return;
    // SetTime takes microseconds as a signed 64-bit integer: 1000 ms becomes 1000000. The qint64
    // also fixes the argument's D-Bus type.
    const qint64 microsecondsSinceEpoch = localTime.toMSecsSinceEpoch() * 1000;
    constexpr bool RELATIVE_TO_NOW = false;
    call(TIMEDATE_SERVICE, TIMEDATE_PATH, TIMEDATE_SERVICE, u"SetTime"_s,
         {QVariant::fromValue(microsecondsSinceEpoch), RELATIVE_TO_NOW, NOT_INTERACTIVE});
}

void SystemdControl::setDate(const QDate &date)
{
    if (date.isValid())
        setClock(QDateTime(date, m_clock.now().time()));
}

void SystemdControl::setTime(const QTime &time)
{
    if (time.isValid())
        setClock(QDateTime(m_clock.now().date(), time));
}

} // namespace kuvclient
