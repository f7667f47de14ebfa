/*
 * Formats dates and times with fixed patterns in the C locale; usDate() supplies the date part for
 * the texts that have one.
 */
#include "common/dateformats.h"

#include <QLocale>

// QLocale::c() keeps "AM"/"PM" English and the digits ASCII under any system locale.

QString logTimeColumn(const QDateTime &t)
{
    return usDate(t.date()) + QLocale::c().toString(t.time(), u"h:mm:ss AP");
}

QString logTimeShown(const QDateTime &t)
{
    return usDate(t.date()) + QLatin1Char(' ') + QLocale::c().toString(t.time(), u"h:mm:ss AP");
}

QString clockText(const QTime &t)
{
    // With AP in the pattern, hh counts 12 hours: five past midnight gives "12:05:00 AM".
    return QLocale::c().toString(t, u"hh:mm:ss AP");
}

QString clockTextShort(const QTime &t)
{
    return QLocale::c().toString(t, u"hh:mm AP");
}

QString startText(const QDateTime &start)
{
    // Without this, the separating blank would remain as text.
    if (!start.isValid())
        return QString();
    return usDate(start.date()) + QLatin1Char(' ') + QLocale::c().toString(start.time(), u"h:mm:ss AP");
}

QString usDate(const QDate &d)
{
    return QLocale::c().toString(d, u"MM/dd/yyyy");
}
