/*
 * Takes a raw HTTP request apart into method, path, query, header fields and body. parse() needs
 * the complete header block, while pathOf() reads just the first line; both go through targetOf(),
 * which signals a bad request line with an invalid URL.
 */
#include "server/web/api/httprequest.h"

#include <QUrl>

namespace kuv {

namespace {

const QByteArray HEADER_END = QByteArrayLiteral("\r\n\r\n");

// The target of the request line, split into path and query.
QUrl targetOf(const QByteArray &firstLine, QByteArray *method)
{
    const QList<QByteArray> parts = firstLine.trimmed().split(' ');
    // The target must start with a slash, so "*" and absolute URLs are refused.
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/") || !parts.at(1).startsWith('/'))
        return QUrl();
    if (method)
        *method = parts.at(0);
    return QUrl::fromEncoded(parts.at(1), QUrl::StrictMode);
}

} // namespace

std::optional<HttpRequest> HttpRequest::parse(const QByteArray &request)
{
    const qsizetype headerEnd = request.indexOf(HEADER_END);
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = request.left(headerEnd).split('\n');
    HttpRequest parsed;
    const QUrl target = targetOf(lines.first(), &parsed.method);
    if (!target.isValid())
        return std::nullopt;
    parsed.path = target.path(QUrl::FullyDecoded);
    parsed.encodedPath = target.path(QUrl::FullyEncoded);
    // Kept encoded, so that a %26 inside a value is not taken for the "&" between two fields.
    parsed.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped and do not fail the
        // request.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        // The first of several fields with the same name wins.
        if (!parsed.headers.contains(name))
            parsed.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    parsed.body = request.mid(headerEnd + HEADER_END.size());
    return parsed;
}

QString HttpRequest::pathOf(const QByteArray &request)
{
    const qsizetype lineEnd = request.indexOf('\n');
    // A bad request line gives an empty path.
    return targetOf(request.left(lineEnd < 0 ? request.size() : lineEnd), nullptr)
        .path(QUrl::FullyDecoded);
}

QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const QByteArray &pair : header("cookie").split(';')) {
        const QByteArray trimmed = pair.trimmed();
        // The "=" is part of the comparison, so a cookie whose name merely begins with `name` does
        // not match.
        if (trimmed.startsWith(name + '='))
            return trimmed.mid(name.size() + 1);
    }
    return QByteArray();
}

} // namespace kuv
