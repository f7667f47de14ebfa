#pragma once

// Exchanges opened at once with a server program, each noting its place in the order the
// answers came in: whether a station's request was answered before a slow one, say.

#include "support/tlsclient.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

struct Exchange {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;
    int answeredAs = 0; // 1 for the first answer of all, 2 for the next ...
};

class OrderedExchanges
{
public:
    // Opens a connection from `from` to `server`:`port` (over TLS with `tls`) and writes
    // `message`; the exchange is over when `wholeAt` bytes came back, or when the server
    // closed a connection that answered.
    std::unique_ptr<Exchange> start(const QHostAddress &from, const QHostAddress &server, int port, bool tls,
                                    const QByteArray &message, qsizetype wholeAt, int waitMs)
    {
        auto exchange = std::make_unique<Exchange>();
        Exchange *e = exchange.get();
        e->socket = socketFor(tls);
        QTcpSocket *socket = e->socket.get();
        EXPECT_TRUE(socket->bind(from, 0));
        const auto over = [this, e] {
            if (e->answeredAs == 0)
                e->answeredAs = ++m_answers;
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, e, wholeAt, over] {
            e->received += socket->readAll();
            if (wholeAt > 0 && e->received.size() >= wholeAt)
                over();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, e, over] {
            e->received += socket->readAll();
            if (!e->received.isEmpty())
                over();
        });
        beginConnection(*socket, server, port);
        EXPECT_TRUE(socket->waitForConnected(waitMs));
        socket->write(message);
        socket->flush();
        return exchange;
    }

private:
    int m_answers = 0;
};
