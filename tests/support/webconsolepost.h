#pragma once

// A browser's form post to the web console of a server program run by a test, over HTTPS.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include "httpexchange.h"

#include <utility>

using WebFormFields = QList<std::pair<QString, QString>>;

// Posts `fields` as the web console's form does and returns the whole answer, up to the
// server's close; empty when no connection was made.
inline QString webConsolePost(const QHostAddress &server, int port, const WebFormFields &fields,
                              int waitMs = 20000)
{
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, value);
    const QByteArray body = query.toString(QUrl::FullyEncoded).toLatin1();
    const HttpExchange exchange{server, port, QHostAddress(), waitMs};
    const std::unique_ptr<QTcpSocket> socket = exchange.connectToServer();
    if (!socket)
        return QString();
    socket->write("POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    return QString::fromLatin1(readUntil(*socket, waitMs, [](const QByteArray &) { return false; }));
}
