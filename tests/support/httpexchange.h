#pragma once

// One raw HTTP exchange with a server program run by a test: the request written as bytes,
// the answer read up to the server's close and split into status, header fields and body.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QTcpSocket>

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

    HttpAnswer send(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {}) const
    {
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: kuv\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        if (!body.isEmpty())
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return sendRaw(request + "\r\n" + body);
    }

    HttpAnswer sendRaw(const QByteArray &request) const
    {
        QTcpSocket socket;
        if (!from.isNull() && !socket.bind(from))
            return {};
        socket.connectToHost(server, quint16(port));
        if (!socket.waitForConnected(waitMs))
            return {};
        socket.write(request);
        QByteArray whole;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(waitMs))
            whole += socket.readAll();
        whole += socket.readAll();
        return parse(whole);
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
