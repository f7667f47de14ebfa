/*
 * Parses, compares and normalises host addresses, treating IPv4 and its mapped IPv6 form alike.
 */
#include "common/numericaddress.h"

std::optional<QHostAddress> numericAddress(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text))
        return std::nullopt;
    return address;
}

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

QHostAddress plainAddress(const QHostAddress &address)
{
    // The flag is needed because 0 is both the failure value and 0.0.0.0.
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}
