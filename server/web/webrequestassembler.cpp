#include "server/web/webrequestassembler.h"

namespace kuv {

namespace {

const QByteArray HEADER_END = QByteArrayLiteral("\r\n\r\n");
// In lower case because each header line is lowered before the comparison.
const QByteArray LENGTH_NAME = QByteArrayLiteral("content-length:");

} // namespace

qint64 WebRequestAssembler::declaredLength(const QByteArray &header)
{
    for (const QByteArray &line : header.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith(LENGTH_NAME))
            continue;
        bool ok = false;
        const qint64 length = trimmed.mid(LENGTH_NAME.size()).trimmed().toLongLong(&ok);
        // The first Content-Length line decides; later ones are not looked at.
        return ok && length >= 0 ? length : -1;
    }
    return 0;
}

WebRequestAssembler::Assembly WebRequestAssembler::add(qint16 index, const QByteArray &data)
{
    QByteArray &buffer = m_buffers[index];
    buffer.append(data);
    const qsizetype headerEnd = buffer.indexOf(HEADER_END);
    if (headerEnd < 0)
        return buffer.size() > MAX_BYTES ? Assembly::TooLarge : Assembly::Incomplete;
    const qint64 length = declaredLength(buffer.left(headerEnd));
    // A length that can't be read, reported as -1, is refused in the same way as one that is too
    // large.
    if (length < 0 || length > MAX_BYTES || headerEnd > MAX_BYTES)
        return Assembly::TooLarge;
    // With a header of 100 bytes and a declared length of 20, the request is complete at 100 + 4 +
    // 20 = 124 bytes.
    const qint64 body = buffer.size() - headerEnd - HEADER_END.size();
    return body >= length ? Assembly::Complete : Assembly::Incomplete;
}

QByteArray WebRequestAssembler::take(qint16 index)
{
    return m_buffers.take(index);
}

void WebRequestAssembler::forget(qint16 index)
{
    m_buffers.remove(index);
}

} // namespace kuv
