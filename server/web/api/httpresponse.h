#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

#include <utility>

namespace kuv {

// One answer of the administration pages or the API: status, content type, extra header
// fields and body. The connection is closed after it, as the web console does.
struct HttpResponse {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse json(const QJsonValue &value, int status = 200);
    // {"error": message} with a status of 400 and above.
    static HttpResponse error(int status, const QString &message);
    static HttpResponse file(const QByteArray &contentType, const QByteArray &body);

    HttpResponse withStatus(int code) const
    {
        HttpResponse copy = *this;
        copy.status = code;
        return copy;
    }
    bool failed() const { return status >= 400; }
    // The whole response as it goes out.
    QByteArray bytes() const;
};

// An answer handed over once it is ready (a password check finishes on a worker).
using HttpReply = std::function<void(const HttpResponse &)>;

} // namespace kuv
