#include "server/web/webpageframe.h"

#include "server/web/webhtml.h"

#include <QLocale>

namespace kuv {

namespace WebPageFrame {

QString lines(std::initializer_list<QString> lines)
{
    // Counts the final length first so that the text is allocated once: "a" and "b" need 1 + 2 + 1
    // + 2 = 6 characters.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + CRLF.size();
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += CRLF;
    }
    return text;
}

QByteArray responseHeader(const QDateTime &now)
{
    const QLocale locale = QLocale::system();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + locale.toString(now.time(), QLocale::LongFormat);
    // No Content-Length is given, so the browser learns the end of the page from the closing of
    // the connection. Each answer built on this header has to be followed by a close.
    return lines({
                     QStringLiteral("HTTP/1.1 200 OK"),
                     QStringLiteral("Server: KUV"),
                     QStringLiteral("Expires: ") + stamp,
                     QStringLiteral("Last-Modified: ") + stamp,
                     QStringLiteral("Cache-Control: no-store, no-cache, must-revalidate"),
                     QStringLiteral("Cache-Control: pre-check=0, post-check=0, max-age=0"),
                     QStringLiteral("Pragma: no-cache"),
                     QStringLiteral("Content-Type: text/html; charset=iso-8859-1"),
                 })
        .toLatin1();
}

QString frameStart()
{
    // The empty first line becomes the bare CRLF that separates header from body. Without it, or
    // with anything sent before it, the browser would read the HTML as header lines.
    return lines({
        QString(),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>"),
        QStringLiteral("<title>KUV Web Interface</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body bgcolor='#FFFFFF' text='#000000'>"),
    });
}

QString frameEnd()
{
    return lines({QStringLiteral("</body>"), QStringLiteral("</html>")});
}

QString loginBody()
{
    // The names WEBUSERNAME and WEBPASSWORD are the ones WebConsole::answer() looks up, so both
    // places must change together. The empty action posts the form back to the address it was
    // loaded from.
    return lines({
        QStringLiteral("<br><br><br><br><br><br><center><b>KUV WEB INTERFACE</b><br><br>"
                       "<table width='300' border=1 cellspacing=0 cellpadding=0>"),
        QStringLiteral("<tr bgcolor=#0033CC><td align=center><form name='form1' method='post' "
                       "action=''>"),
        QStringLiteral("<br>Username:"),
        QStringLiteral("<input type='text' name='WEBUSERNAME'>"),
        QStringLiteral("<br>"),
        QStringLiteral("Password:"),
        QStringLiteral("<input type='password' name='WEBPASSWORD'>"),
        QStringLiteral("<br><br><br>"),
        QStringLiteral("<input type='submit' name='Submit' value='submit'>"),
        QStringLiteral("</form></td></tr></table></center>"),
    });
}

QString refusalBody(const QString &address)
{
    return lines({QStringLiteral("Your computer does not have access to KUV web <br>"),
                  QStringLiteral("IP Address ") + escapeHtml(address)});
}

QString errorBody()
{
    return QStringLiteral("Page error <br>");
}

} // namespace WebPageFrame

} // namespace kuv
