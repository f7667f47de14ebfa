#pragma once

#include <QByteArray>
#include <QString>

namespace kuv {

// What the web console's answers owe to the connection they travel on. Over TLS every
// answer tells the browser to come back over HTTPS only (HSTS) and its cookies go out only
// over HTTPS (Secure). A plain request on a listener that speaks TLS is sent to the same
// address over HTTPS, but for the café authority's certificate (a phone fetches it to trust
// the café) and, where the café asks for it, the original station page.
namespace WebTransport {

// var.ini: 1 lets the original station page answer plain HTTP too (browsers too old for
// today's TLS); the administration and its API never do.
inline const QString PLAIN_STATION_PAGE = QStringLiteral("WEB_PLAIN_STATION_PAGE");
// Where the certificate a browser or phone is told to trust is served.
inline const QString AUTHORITY_PATH = QStringLiteral("/kuv-authority.crt");
inline constexpr QByteArrayView HSTS_HEADER = "Strict-Transport-Security: max-age=31536000";

// `response` (a whole header, or a header and its body) with HSTS after its status line and
// every cookie it sets marked Secure.
QByteArray overTls(const QByteArray &response);
// 308 to https://<host><target>: the same request over HTTPS.
QByteArray redirectToHttps(const QString &host, const QByteArray &target);
// 421: the Host header names another server.
QByteArray misdirected();
// The certificate to trust, as a file to install.
QByteArray authorityFile(const QByteArray &pem);

} // namespace WebTransport

} // namespace kuv
