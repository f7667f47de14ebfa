/*
 * Turns a path under the pages' prefix into a file in the program's Qt resources and answers it
 * with a content type chosen by extension. serve() cuts off the prefix and one slash, takes the
 * index page for an empty rest and looks the name up in a single folder. A malformed name and a
 * missing file get the same 404.
 */
#include "server/web/api/adminpages.h"

#include <QFile>
#include <QRegularExpression>

namespace kuv {

namespace AdminPages {

namespace {

const QString RESOURCES = QStringLiteral(":/admin-pages/");

QByteArray contentType(const QString &name)
{
    if (name.endsWith(QLatin1String(".html")))
        return QByteArrayLiteral("text/html; charset=utf-8");
    if (name.endsWith(QLatin1String(".css")))
        return QByteArrayLiteral("text/css; charset=utf-8");
    if (name.endsWith(QLatin1String(".js")) || name.endsWith(QLatin1String(".mjs")))
        return QByteArrayLiteral("text/javascript; charset=utf-8");
    if (name.endsWith(QLatin1String(".svg")))
        return QByteArrayLiteral("image/svg+xml");
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace

HttpResponse serve(const QString &path)
{
    // Only plain file names: nothing that could climb out of the pages' folder.
    static const QRegularExpression FILE_NAME(QStringLiteral("^[a-z0-9-]+\\.[a-z]+$"));
    QString name = path.mid(PREFIX.size());
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("index.html");
    QFile file(RESOURCES + name);
    // The name is tested before open() is called, so one with a second slash, a capital letter or
    // two dots, such as "a.min.js", is refused without a lookup.
    if (!FILE_NAME.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
        return HttpResponse::file(QByteArrayLiteral("text/plain; charset=utf-8"), "Not found\n")
            .withStatus(404);
    return HttpResponse::file(contentType(name), file.readAll());
}

} // namespace AdminPages

} // namespace kuv
