#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace kuv {

// One HTTP request as the administration pages and the API see it: the method, the decoded
// path, the query, the header fields (names in lower case) and the body.
struct HttpRequest {
    QByteArray method;
    QString path;
    // The path as sent, its percent-encoding kept, so that a "/" inside a segment (a
    // station named "A/B" as A%2FB) stays inside it: the router splits this one.
    QString encodedPath;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    // Nothing for a request whose first line is not "METHOD TARGET HTTP/x".
    static std::optional<HttpRequest> parse(const QByteArray &request);
    // Only the path of the request line, for routing before the whole parse.
    static QString pathOf(const QByteArray &request);

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    // The value of the cookie `name`; empty without one.
    QByteArray cookie(const QByteArray &name) const;
};

} // namespace kuv
