#pragma once

#include <QHostAddress>
#include <QString>

namespace kuv {

// The address the server's listeners and its command socket are bound to: the server
// address setting (ServerIP) when it holds a numeric address; otherwise the machine's primary
// address, the first IPv4 address of a running interface other than the loopback; the
// loopback when the machine has no other. A name in the setting is never looked up: it
// counts as no setting.
QHostAddress listenerAddress(const QString &serverIpSetting);

} // namespace kuv
