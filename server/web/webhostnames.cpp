/*
 * Decides whether a Host header means this server. names() lets hostOf() strip port and brackets,
 * then compares an address with the machine's addresses and anything else with its known and
 * configured names.
 */
#include "server/web/webhostnames.h"

#include "common/getvarini.h"
#include "common/numericaddress.h"
#include "server/core/webcertificate.h"

#include <QNetworkInterface>

namespace kuv {

WebHostNames::WebHostNames(const getvarini *varIni, QHostAddress listenerAddress)
    : m_varIni(varIni)
    , m_listenerAddress(std::move(listenerAddress))
{
}

namespace {

bool isPort(const QString &text)
{
    // An empty text passes, so "counter:" is taken as "counter".
    return text.size() <= 5 && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString WebHostNames::hostOf(const QByteArray &hostHeader)
{
    const QString value = QString::fromLatin1(hostHeader.trimmed());
    QString host = value;
    QString rest;
    // "[::1]:5161" gives the host "::1" and the rest ":5161"; without a closing bracket the value
    // is rejected.
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        host = value.mid(1, close - 1);
        rest = value.mid(close + 1);
    } else if (const qsizetype colon = value.indexOf(QLatin1Char(':')); colon >= 0) {
        host = value.left(colon);
        rest = value.mid(colon);
        // An IPv6 address names a host only inside brackets.
        if (rest.count(QLatin1Char(':')) > 1)
            return {};
    }
    if (!rest.isEmpty() && (!rest.startsWith(QLatin1Char(':')) || !isPort(rest.mid(1))))
        return {};
    // A fully qualified name may end in a dot: "kuv.lan." becomes "kuv.lan".
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host.toLower();
}

bool WebHostNames::names(const QByteArray &hostHeader) const
{
    const QString host = hostOf(hostHeader);
    if (host.isEmpty())
        return false;
    const QHostAddress address(host);
    // A value that parses as an address is compared with addresses only, never with the names.
    if (!address.isNull())
        return isOwnAddress(address);
    const QStringList known = WebCertificate::machineNames() + configuredNames();
    return known.contains(host, Qt::CaseInsensitive);
}

bool WebHostNames::isOwnAddress(const QHostAddress &address) const
{
    const QHostAddress plain = plainAddress(address);
    // Tolerant comparison lets an IPv4 address match its IPv6-mapped form.
    if (plain.isEqual(plainAddress(m_listenerAddress), QHostAddress::TolerantConversion))
        return true;
    // Read anew for each check, so an address the machine gains later is recognised without a
    // restart.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.cbegin(), own.cend(), [&plain](const QHostAddress &mine) {
        return plainAddress(mine).isEqual(plain, QHostAddress::TolerantConversion);
    });
}

QStringList WebHostNames::configuredNames() const
{
    QStringList names;
    if (!m_varIni)
        return names;
    // Blank entries are dropped: "kuv.lan,,counter" gives two names.
    for (const QString &name : m_varIni->GetValue(SETTING, QStringLiteral(",")))
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    return names;
}

} // namespace kuv
