#pragma once

// One raw HTTP exchange with a server program run by a test: the request written as bytes
// (over HTTPS, as the server program speaks it to browsers, unless `tls` is off), the answer
// read up to the server's close and split into status, header fields and body.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QSslSocket>
#include <QTcpSocket>

#include "tlsclient.h"

#include <memory>
#include <utility>

struct HttpAnswer {
    int status = 0; // 0 when no answer came
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct HttpExchange {
    QHostAddress server;
    int port = 0;
    // The address the request comes from; any when null.
    QHostAddress from;
    int waitMs = 20000;
    bool tls = true;

    HttpAnswer send(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {}) const
    {
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        if (!body.isEmpty())
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return sendRaw(request + "\r\n" + body);
    }

    // The server's address and port, as a browser names them in its Host header.
    QByteArray hostHeader() const { return server.toString().toLatin1() + ':' + QByteArray::number(port); }

    HttpAnswer sendRaw(const QByteArray &request) const
    {
        const std::unique_ptr<QTcpSocket> socket = connectToServer();
        if (!socket)
            return {};
        socket->write(request);
        return parse(readUntil(*socket, waitMs, [](const QByteArray &) { return false; }));
    }

    // A connection to the server, encrypted unless `tls` is off; null when none was made.
    std::unique_ptr<QTcpSocket> connectToServer() const
    {
        std::unique_ptr<QTcpSocket> socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        if (!from.isNull() && !socket->bind(from))
            return nullptr;
        if (tls) {
            if (!connectTls(static_cast<QSslSocket &>(*socket), server, port, waitMs))
                return nullptr;
        } else {
            socket->connectToHost(server, quint16(port));
            if (!socket->waitForConnected(waitMs))
                return nullptr;
        }
        return socket;
    }

    static HttpAnswer parse(const QByteArray &whole)
    {
        HttpAnswer answer;
        const qsizetype end = whole.indexOf("\r\n\r\n");
        if (end < 0)
            return answer;
        const QList<QByteArray> lines = whole.left(end).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        answer.status = first.size() > 1 ? first.at(1).toInt() : 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                answer.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                      lines.at(i).mid(colon + 1).trimmed());
        }
        answer.body = whole.mid(end + 4);
        return answer;
    }
};
