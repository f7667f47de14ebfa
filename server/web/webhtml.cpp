#include "server/web/webhtml.h"

#include <QStringBuilder>

#include <algorithm>

namespace kuv {

QString escapeHtml(const QString &text)
{
    // Most values (numbers, station names, times) hold nothing to escape.
    static const QString SPECIAL = QStringLiteral("&<>\"'");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return SPECIAL.contains(c); }))
        return text;
    QString escaped = text.toHtmlEscaped(); // &, <, > and "
    // toHtmlEscaped() leaves the apostrophe alone, yet it would end the single-quoted attributes
    // built below. Replacing it last keeps the "&" of "&#39;" from being escaped again.
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

QString ReplaceStr(QString strMain, const QString &strFind, const QString &strReplace)
{
    // An empty search text matches at every position, so the loop below would not end.
    if (strFind.isEmpty())
        return strMain;
    qsizetype at = strMain.indexOf(strFind, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        strMain.replace(at, strFind.size(), strReplace);
        // Continues behind the inserted text, so a replacement containing the search text is not
        // replaced again: "a" to "aa" turns "ba" into "baa" and stops.
        at = strMain.indexOf(strFind, at + strReplace.size(), Qt::CaseInsensitive);
    }
    return strMain;
}

QString Fnt(const QString &str, const QString &strSize, const QString &fgcolor)
{
    return QStringLiteral("<font size='") % strSize % QStringLiteral("' color ='") % fgcolor
           % QStringLiteral("'>") % escapeHtml(str) % QStringLiteral("</font>");
}

QString inp(const QString &strname, const QString &strValue, const QString &strtype,
            const QString &strwidth)
{
    return QStringLiteral("<input type='") % strtype % QStringLiteral("' name='") % escapeHtml(strname)
           % QStringLiteral("' value='") % escapeHtml(strValue) % QStringLiteral("' size='")
           % strwidth % QStringLiteral("'>");
}

} // namespace kuv
