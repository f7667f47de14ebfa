#pragma once

// A UDP datagram with a source address of the sender's choosing, written whole (IPv4 and UDP
// headers) on a raw socket, as a device on the café network could. Needs CAP_NET_RAW (root).

#include <QByteArray>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

// True when the raw socket could be opened and the datagram went out.
inline bool sendForgedDatagram(const QHostAddress &from, quint16 fromPort, const QHostAddress &to,
                               quint16 toPort, const QByteArray &payload)
{
    const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (raw < 0)
        return false;
    QByteArray packet(int(sizeof(iphdr) + sizeof(udphdr)) + payload.size(), '\0');
    auto *ip = reinterpret_cast<iphdr *>(packet.data());
    ip->version = 4;
    ip->ihl = sizeof(iphdr) / 4;
    ip->ttl = 64;
    ip->protocol = IPPROTO_UDP;
    ip->tot_len = htons(quint16(packet.size()));
    ip->saddr = htonl(from.toIPv4Address());
    ip->daddr = htonl(to.toIPv4Address());
    auto *udp = reinterpret_cast<udphdr *>(packet.data() + sizeof(iphdr));
    udp->source = htons(fromPort);
    udp->dest = htons(toPort);
    udp->len = htons(quint16(sizeof(udphdr) + payload.size()));
    udp->check = 0; // none: allowed over IPv4
    std::memcpy(packet.data() + sizeof(iphdr) + sizeof(udphdr), payload.constData(), size_t(payload.size()));
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = ip->daddr;
    const bool sent = ::sendto(raw, packet.constData(), size_t(packet.size()), 0,
                               reinterpret_cast<const sockaddr *>(&destination), sizeof destination)
        == packet.size();
    ::close(raw);
    return sent;
}
