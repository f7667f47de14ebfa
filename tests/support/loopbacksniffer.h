#pragma once

// Everything that crosses the loopback interface while a test runs, read as a sniffer on
// the café network would: a raw packet socket on "lo" (root or CAP_NET_RAW). Frames are kept
// whole, headers and all, so a secret that travels in clear is found in them.
//
// A thread reads the socket all the time: a frame left queued in a packet socket keeps TCP
// from resending that segment (the kernel sees it still "in a host queue"), which would stall
// the loopback connections of every other test running meanwhile. For the same reason the
// programs the test starts do not inherit the socket.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class LoopbackSniffer
{
public:
    LoopbackSniffer()
    {
        m_socket = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
        if (m_socket < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ALL);
        address.sll_ifindex = int(::if_nametoindex("lo"));
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(m_socket);
            m_socket = -1;
            return;
        }
        m_reader = std::thread([this] { readUntilStopped(); });
    }
    ~LoopbackSniffer()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    LoopbackSniffer(const LoopbackSniffer &) = delete;
    LoopbackSniffer &operator=(const LoopbackSniffer &) = delete;

    bool listening() const { return m_socket >= 0; }
    // Why the sniffer could not listen.
    QString error() const { return m_error; }

    // Everything read so far.
    QByteArray captured()
    {
        const std::lock_guard lock(m_mutex);
        return m_captured;
    }

private:
    void readUntilStopped()
    {
        char frame[65536 + 128];
        while (!m_stop) {
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            ssize_t size = 0;
            while ((size = ::recv(m_socket, frame, sizeof frame, 0)) > 0) {
                const std::lock_guard lock(m_mutex);
                m_captured.append(frame, qsizetype(size));
            }
        }
    }

    int m_socket = -1;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QByteArray m_captured;
    std::thread m_reader;
};
