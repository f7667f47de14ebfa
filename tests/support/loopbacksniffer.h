#pragma once

// Everything that crosses the loopback interface while a test runs, read as a sniffer on
// the café network would: a raw packet socket on "lo" (root or CAP_NET_RAW). Frames are kept
// whole, headers and all, so a secret that travels in clear is found in them.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackSniffer
{
public:
    LoopbackSniffer()
    {
        m_socket = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL));
        if (m_socket < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        // A big buffer: the test reads only now and then.
        const int bytes = 32 * 1024 * 1024;
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ALL);
        address.sll_ifindex = int(::if_nametoindex("lo"));
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~LoopbackSniffer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    LoopbackSniffer(const LoopbackSniffer &) = delete;
    LoopbackSniffer &operator=(const LoopbackSniffer &) = delete;

    bool listening() const { return m_socket >= 0; }
    // Why the sniffer could not listen.
    QString error() const { return m_error; }

    // Reads what has crossed since the last call; everything read so far.
    const QByteArray &captured()
    {
        char frame[65536 + 128];
        ssize_t size = 0;
        while (m_socket >= 0 && (size = ::recv(m_socket, frame, sizeof frame, 0)) > 0)
            m_captured.append(frame, qsizetype(size));
        return m_captured;
    }

private:
    int m_socket = -1;
    QString m_error;
    QByteArray m_captured;
};
