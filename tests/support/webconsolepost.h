#pragma once

// A browser's form post to the web console of a server program run by a test.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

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
    QTcpSocket socket;
    socket.connectToHost(server, quint16(port));
    if (!socket.waitForConnected(waitMs))
        return QString();
    socket.write("POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    while (socket.waitForReadyRead(waitMs))
        answer += socket.readAll();
    return QString::fromLatin1(answer + socket.readAll());
}
