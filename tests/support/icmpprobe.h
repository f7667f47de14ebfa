#pragma once

// What the machine allows and counts of ICMP echoes: whether this process may open an ICMP
// socket at all, and how many echo requests the network stack has sent so far.

#include <QFile>
#include <QList>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

// The message a test skips with when no echo can be sent from here.
inline const char *const NO_ICMP_SOCKET =
    "no ICMP socket may be opened here: this group is outside net.ipv4.ping_group_range and "
    "the process lacks CAP_NET_RAW, so every ping is DEAD";

// Whether a ping socket or, failing that, a raw ICMP socket can be opened.
inline bool icmpSocketAvailable()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// The "OutEchos" counter of /proc/net/snmp: echo requests sent by anything on this network
// namespace. Nothing when the counter cannot be read.
inline std::optional<qint64> echoRequestsSent()
{
    // Files under /proc report no size, so they are read whole rather than up to their end.
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> names;
    for (const QByteArray &line : snmp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "Icmp:")
            continue;
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype column = names.indexOf("OutEchos");
        if (column < 0 || column >= fields.size())
            return std::nullopt;
        return fields.at(column).toLongLong();
    }
    return std::nullopt;
}
