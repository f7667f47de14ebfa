#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

class getvarini;

namespace kuv {

// Which names a request's Host header may give: the server's own. A page of another site
// whose name an attacker points at the café server (DNS rebinding) reaches the listener
// with that other name, and is refused, however its browser's address is allowed.
//
// The server's names: the machine's host name (with and without its domain), localhost, every
// address of the machine, the address the listener is bound to, and the names the café lists
// in WEBHOSTNAMES of var.ini (comma-separated, e.g. "kuv.lan,counter"). Names are compared
// without regard to letter case; a port may follow (":5161").
class WebHostNames
{
public:
    static inline const QString SETTING = QStringLiteral("WEBHOSTNAMES");

    WebHostNames(const getvarini *varIni, QHostAddress listenerAddress);

    // Whether `hostHeader` (the header's value) names this server.
    bool names(const QByteArray &hostHeader) const;

    // The name of a Host header without its port; brackets of an IPv6 address taken off.
    // Empty for a value that is no host name and port.
    static QString hostOf(const QByteArray &hostHeader);

private:
    bool isOwnAddress(const QHostAddress &address) const;
    QStringList configuredNames() const;

    const getvarini *m_varIni;
    QHostAddress m_listenerAddress;
};

} // namespace kuv
