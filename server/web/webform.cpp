/*
 * Turns a raw request into a table of fields: parse() picks out the query string and the body, and
 * addEncoded() splits and decodes both into m_fields. Names are stored in upper case, which the
 * lookups rely on.
 */
#include "server/web/webform.h"

#include <QUrl>

namespace kuv {

namespace {

const QByteArray HEADER_END = QByteArrayLiteral("\r\n\r\n");

QString decode(QByteArray encoded)
{
    // Must come before the percent decoding, or an encoded plus would become a space too:
    // "a%2Bb+c" gives "a+b c".
    encoded.replace('+', ' ');
    return QString::fromLatin1(QByteArray::fromPercentEncoding(encoded));
}

// The query string of "METHOD /path?query HTTP/1.1".
QByteArray queryOf(const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() < 2)
        return {};
    const QByteArray &target = parts.at(1);
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

} // namespace

WebForm WebForm::parse(const QByteArray &request)
{
    WebForm form;
    const qsizetype lineEnd = request.indexOf("\r\n");
    // The query goes in first, so its fields win over fields of the same name in the body.
    form.addEncoded(queryOf(lineEnd < 0 ? request : request.left(lineEnd)));
    const qsizetype headerEnd = request.indexOf(HEADER_END);
    if (headerEnd >= 0)
        form.addEncoded(request.mid(headerEnd + HEADER_END.size()));
    return form;
}

void WebForm::addEncoded(const QByteArray &encoded)
{
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const QString name = decode(equals < 0 ? pair : pair.left(equals)).toUpper();
        if (name.isEmpty() || m_fields.contains(name))
            continue;
        // A name without "=" is stored with an empty value, so contains() finds it although
        // GetFormVariable() returns "".
        m_fields.insert(name, equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
}

QString WebForm::GetFormVariable(const QString &name) const
{
    return m_fields.value(name.toUpper());
}

bool WebForm::contains(const QString &name) const
{
    return m_fields.contains(name.toUpper());
}

} // namespace kuv
