/*
 * Writes and reads the text log of a usage's pauses. startedAt() opens it, begun() and ended()
 * append to it in turn, and its last character alone tells whether a pause goes on. Both return
 * the log unchanged when called out of turn.
 */
#include "server/stations/pausespans.h"

#include <QTimeZone>

#include <optional>

namespace kuv {

namespace PauseSpans {

namespace {

const QLatin1Char SEPARATOR(';');
const QLatin1Char DASH('-');
const QLatin1Char START_MARK('@');

bool goesOn(const QString &log)
{
    return log.endsWith(DASH);
}

QString seconds(const QDateTime &at)
{
    return QString::number(at.toSecsSinceEpoch());
}

std::optional<QDateTime> momentOf(const QString &text)
{
    bool ok = false;
    const qint64 secs = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
}

} // namespace

QString startedAt(const QDateTime &at)
{
    return START_MARK + seconds(at) + SEPARATOR;
}

std::optional<qint64> startOf(const QString &log)
{
    if (!log.startsWith(START_MARK))
        return std::nullopt;
    const qsizetype end = log.indexOf(SEPARATOR);
    bool ok = false;
    // For "@1000;" the separator is at 5, so four characters from position 1 give 1000. Without a
    // separator, -1 takes all the rest.
    const qint64 secs = log.mid(1, end < 0 ? -1 : end - 1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return secs;
}

// "@1000;" with a pause begun at 1060 becomes "@1000;1060-", and ended() at 1090 makes it
// "@1000;1060-1090;".
QString begun(const QString &log, const QDateTime &at)
{
    return goesOn(log) ? log : log + seconds(at) + DASH;
}

QString ended(const QString &log, const QDateTime &at)
{
    return goesOn(log) ? log + seconds(at) + SEPARATOR : log;
}

QList<PauseSpan> read(const QString &log)
{
    QList<PauseSpan> spans;
    for (const QString &part : log.split(SEPARATOR, Qt::SkipEmptyParts)) {
        const qsizetype dash = part.indexOf(DASH);
        // Skips the start mark's part, which has no dash, and a part with nothing before its dash.
        if (dash <= 0)
            continue;
        const std::optional<QDateTime> from = momentOf(part.left(dash));
        const QString untilText = part.mid(dash + 1);
        // Nothing after the dash gives an invalid end, a pause still going on; text that is no
        // number gives no value and drops the span.
        const std::optional<QDateTime> until
            = untilText.isEmpty() ? std::optional<QDateTime>(QDateTime()) : momentOf(untilText);
        if (from && until)
            spans.append(PauseSpan{*from, *until});
    }
    return spans;
}

} // namespace PauseSpans

} // namespace kuv
