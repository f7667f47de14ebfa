#include "server/web/webtransport.h"

#include <QList>

namespace kuv {

namespace {

QByteArray plainResponse(const QByteArray &statusLine, const QByteArray &contentType,
                         const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + statusLine + "\r\nServer: KUV\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

} // namespace

QByteArray WebTransport::overTls(const QByteArray &response)
{
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    const qsizetype statusEnd = response.indexOf("\r\n");
    if (statusEnd < 0)
        return response;
    QByteArray header = response.left(headerEnd < 0 ? response.size() : headerEnd);
    QList<QByteArray> lines = header.split('\n');
    for (QByteArray &line : lines) {
        if (line.toLower().startsWith("set-cookie:") && !line.toLower().contains("; secure")) {
            const bool ended = line.endsWith('\r');
            if (ended)
                line.chop(1);
            line += "; Secure";
            if (ended)
                line += '\r';
        }
    }
    lines.insert(1, QByteArray(HSTS_HEADER.data(), HSTS_HEADER.size()) + '\r');
    return lines.join('\n') + (headerEnd < 0 ? QByteArray() : response.mid(headerEnd));
}

QByteArray WebTransport::redirectToHttps(const QString &host, const QByteArray &target)
{
    const QByteArray location = "https://" + host.toLatin1() + (target.startsWith('/') ? target : "/" + target);
    return plainResponse("308 Permanent Redirect", "text/plain; charset=utf-8",
                         "The KUV web console answers over HTTPS: " + location + "\n",
                         "Location: " + location + "\r\n");
}

QByteArray WebTransport::misdirected()
{
    return plainResponse("421 Misdirected Request", "text/plain; charset=utf-8",
                         "This server does not answer for that name.\n");
}

QByteArray WebTransport::authorityFile(const QByteArray &pem)
{
    return plainResponse("200 OK", "application/x-x509-ca-cert", pem,
                         "Content-Disposition: attachment; filename=\"kuv-authority.crt\"\r\n");
}

} // namespace kuv
