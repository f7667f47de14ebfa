/*
 * Listens to the log's entryAdded signal and writes each entry to the stream as one escaped line.
 */
#include "server/core/activitylogecho.h"

namespace kuv {

namespace {

QString escapedControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // Other control characters become two hex digits, so 0x07 is written as \x07 and a
            // terminal does not act on it.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace

ActivityLogEcho::ActivityLogEcho(ActivityLog &log, std::FILE *stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
{
    // The stream is not closed here and must stay open while this object lives; the connection
    // ends with either object.
    connect(&log, &ActivityLog::entryAdded, this, [this](const ActivityLog::Entry &entry) {
        std::fprintf(m_stream, "%s\n", line(entry).toLocal8Bit().constData());
        // Without the flush, a redirected stream could hold lines back in its buffer.
        std::fflush(m_stream);
    });
}

QString ActivityLogEcho::line(const ActivityLog::Entry &entry)
{
    return QStringLiteral("log: ") + entry.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QLatin1Char(' ') + escapedControls(entry.message);
}

} // namespace kuv
