/*
 * Writes and reads the web pages' dates with the C locale, so the machine's regional settings
 * change neither direction.
 */
#include "server/web/webdatetime.h"

#include "common/dateformats.h"

#include <QLocale>

namespace kuv {

QString webDateTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    return usDate(when.date()) + QLatin1Char(' ')
           + QLocale::c().toString(when.time(), QStringLiteral("h:mm:ss AP"));
}

std::optional<QDateTime> parseWebDateTime(const QString &text)
{
    static const char *const FORMATS[] = {
        "M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP", "M/d/yyyy H:mm:ss", "M/d/yyyy H:mm",
        "M/d/yyyy",            "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
    };
    const QString simplified = text.simplified();
    for (const char *format : FORMATS) {
        // The whole text must fit a format. "12/13/2026 13:05" fails the two AP formats and the
        // one with seconds, and is read by the fourth.
        const QDateTime parsed = QLocale::c().toDateTime(simplified, QLatin1String(format));
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

} // namespace kuv
