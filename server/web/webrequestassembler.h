#pragma once

#include <QByteArray>
#include <QHash>

namespace kuv {

// Puts an HTTP request together from the pieces a connection delivers: the request is
// complete once its header has ended and the body has the declared Content-Length. A
// request whose header or declared body exceeds MAX_BYTES is refused at once, so one
// browser can never make the console hold more than that per connection.
class WebRequestAssembler
{
public:
    static constexpr qsizetype MAX_BYTES = 64 * 1024;

    enum class Assembly { Incomplete, Complete, TooLarge };

    Assembly add(qint16 index, const QByteArray &data);
    // The assembled request of the index; its buffer is emptied.
    QByteArray take(qint16 index);
    void forget(qint16 index);

    // The Content-Length of a request header (0 without one, -1 when it is not a number).
    static qint64 declaredLength(const QByteArray &header);

private:
    QHash<qint16, QByteArray> m_buffers;
};

} // namespace kuv
