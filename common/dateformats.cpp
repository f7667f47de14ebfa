#include "common/dateformats.h"

#include <QLocale>

// QLocale::c() keeps "AM"/"PM" English and the digits ASCII under any system locale.

QString logTimeColumn(const QDateTime &t)
{
    return usDate(t.date()) + QLocale::c().toString(t.time(), u"h:mm:ss AP");
}

QString clockText(const QTime &t)
{
    return QLocale::c().toString(t, u"hh:mm:ss AP");
}

QString clockTextShort(const QTime &t)
{
    return QLocale::c().toString(t, u"hh:mm AP");
}

QString toDatabaseDateTime(const QDateTime &t)
{
    return QLocale::c().toString(t, u"yyyy-MM-dd HH:mm:ss");
}

QDateTime fromDatabaseDateTime(const QString &text)
{
    QDateTime t = QLocale::c().toDateTime(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid() || toDatabaseDateTime(t) != text)
        return QDateTime(); // lenient parses (one-digit fields, 24:00, nonexistent times)
    return t;
}

QString usDate(const QDate &d)
{
    return QLocale::c().toString(d, u"MM/dd/yyyy");
}
