#include "server/comms/listeneraddress.h"

#include <QNetworkInterface>

namespace kuv {

namespace {

QHostAddress primaryAddress()
{
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Both flags must be set: an interface that is up but not running, such as one without a
        // cable, is passed over.
        if ((interface.flags() & wanted) != wanted
            || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip();
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

} // namespace

QHostAddress listenerAddress(const QString &serverIpSetting)
{
    const QHostAddress configured(serverIpSetting.trimmed());
    // QHostAddress stays null for text that is not a numeric address, which covers an empty
    // setting and a name alike.
    if (!configured.isNull())
        return configured;
    return primaryAddress();
}

} // namespace kuv
