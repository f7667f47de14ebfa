/*
 * Builds responses and turns them into the bytes sent to the browser. json() and file() fill in a
 * response, error() wraps its message in a JSON object through json(), and bytes() puts the status
 * line, the fixed headers and the response's own headers before the body.
 */
#include "server/web/api/httpresponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kuv {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    // Codes not listed get a general phrase: 503 gives "Server Error", 429 gives "Error".
    default: return status >= 500 ? QByteArray("Server Error") : QByteArray("Error");
    }
}

// What the pages may load: only their own scripts, styles and images; no inline script.
const QByteArray SECURITY_POLICY = QByteArrayLiteral(
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "object-src 'none'; frame-ancestors 'self'; base-uri 'none'; form-action 'self'");

} // namespace

HttpResponse HttpResponse::json(const QJsonValue &value, int status)
{
    HttpResponse response;
    response.status = status;
    if (value.isArray())
        response.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        response.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse HttpResponse::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

// Leaves the status at its default; a caller that needs another sets it afterwards, as the pages'
// 404 does.
HttpResponse HttpResponse::file(const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse response;
    response.contentType = contentType;
    response.body = body;
    return response;
}

QByteArray HttpResponse::bytes() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Server: KUV\r\nConnection: close\r\nCache-Control: no-store\r\n";
    // With nosniff the browser keeps to the declared Content-Type, so a script or style sheet sent
    // under the wrong type will not load.
    out += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    out += "Content-Security-Policy: " + SECURITY_POLICY + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // Counts bytes, not characters: an "é" in UTF-8 counts as two.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Names and values go out as they are, so they must not contain line breaks, and a name
    // already written above would be sent twice.
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The empty line ends the headers; the body must follow it directly.
    out += "\r\n";
    return out + body;
}

} // namespace kuv
