#pragma once

// One request as a station sends it, over a blocking socket of the benchmark's own thread, so
// the server's event loop under measurement does nothing for the client.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Sends `request` from `from` to 127.0.0.1:`port` and reads until `reply.size()` bytes have
// come; true when they are `reply`.
inline bool stationRoundTrip(quint16 port, const QByteArray &request, const QByteArray &reply,
                             const char *from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
              && ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0
              && ::send(fd, request.constData(), size_t(request.size()), 0) == request.size();
    QByteArray got;
    char buffer[256];
    while (ok && got.size() < reply.size()) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ok = n > 0;
        if (ok)
            got.append(buffer, n);
    }
    ::close(fd);
    return ok && got == reply;
}
