#pragma once

#include <QString>

namespace kuv {

// The small HTML builders of the web console's pages. Every value that comes from the
// database or the request goes through escapeHtml before it reaches a page; the builders
// escape their value arguments themselves.

// "&", "<", ">", "'" and '"' as entities.
QString escapeHtml(const QString &text);

// strMain with every occurrence of strFind, ignoring letter case, replaced by strReplace.
QString ReplaceStr(QString strMain, const QString &strFind, const QString &strReplace);

// "<font size='..' color ='..'>" + str (escaped) + "</font>".
QString Fnt(const QString &str, const QString &strSize = QStringLiteral("2"),
            const QString &fgcolor = QString());

// "<input type=..' name=..' value=..' size=..'>" with the name and value escaped.
QString inp(const QString &strname, const QString &strValue,
            const QString &strtype = QStringLiteral("text"),
            const QString &strwidth = QStringLiteral("4"));

} // namespace kuv
