#pragma once

// The state reports that stations send the server, read off the loopback device as they pass
// (a packet socket, which needs root): what each station says it shows, apart from what the
// server makes of it. The device hands them over before any firewall rule on their arrival,
// so a report that a test's fault keeps from the server is seen all the same.

#include "common/protocolstatereport.h"
#include "common/signedmessage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QString>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

struct SeenReport {
    StationStateReport report;
    qint64 seenAtMs = 0; // on the sniffer's own clock (ReportSniffer::nowMs)
};

class ReportSniffer
{
public:
    // Reports to the server's command port `serverPort`.
    explicit ReportSniffer(quint16 serverPort)
        : m_port(serverPort)
    {
        m_clock.start();
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = int(if_nametoindex("lo"));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readPending(); });
    }

    ~ReportSniffer()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    ReportSniffer(const ReportSniffer &) = delete;
    ReportSniffer &operator=(const ReportSniffer &) = delete;

    // Why nothing can be read; empty when it can.
    QString error() const { return m_error; }
    qint64 nowMs() const { return m_clock.elapsed(); }

    // The last report seen from `station`.
    std::optional<SeenReport> last(const QHostAddress &station)
    {
        readPending();
        const auto found = m_last.constFind(station.toIPv4Address());
        if (found == m_last.constEnd())
            return std::nullopt;
        return *found;
    }

    // How many reports from `station` were seen.
    int count(const QHostAddress &station)
    {
        readPending();
        return m_counts.value(station.toIPv4Address());
    }

private:
    void readPending()
    {
        if (m_fd < 0)
            return;
        char buffer[65536];
        for (;;) {
            sockaddr_ll from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (n <= 0)
                return;
            // Each loopback packet passes the device twice: going out and coming in.
            if (from.sll_pkttype == PACKET_OUTGOING)
                continue;
            take(buffer, size_t(n));
        }
    }

    void take(const char *packet, size_t size)
    {
        if (size < sizeof(iphdr))
            return;
        iphdr ip;
        std::memcpy(&ip, packet, sizeof ip);
        const size_t headerBytes = size_t(ip.ihl) * 4;
        if (ip.protocol != IPPROTO_UDP || size < headerBytes + sizeof(udphdr))
            return;
        udphdr udp;
        std::memcpy(&udp, packet + headerBytes, sizeof udp);
        if (ntohs(udp.dest) != m_port)
            return;
        const size_t payloadBytes = qMin(size - headerBytes - sizeof udp, size_t(ntohs(udp.len)) - sizeof udp);
        QByteArray text(packet + headerBytes + sizeof udp, qsizetype(payloadBytes));
        if (SignedMessage::isSigned(text))
            text = text.mid(text.indexOf('\n') + 1);
        const std::optional<StationStateReport> report = StationStateReport::parse(text);
        if (!report)
            return;
        const quint32 station = ntohl(ip.saddr);
        m_last.insert(station, SeenReport{*report, nowMs()});
        ++m_counts[station];
    }

    quint16 m_port;
    int m_fd = -1;
    QString m_error;
    QElapsedTimer m_clock;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<quint32, SeenReport> m_last;
    QHash<quint32, int> m_counts;
};
