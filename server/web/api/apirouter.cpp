/*
 * Keeps the routes in the order they were added and finds the one for a method and path. match()
 * walks the list and lets matchPattern() compare each pattern segment by segment, collecting the
 * placeholders' values. Handlers that return their response are wrapped on adding, so a caller
 * only ever deals with the reply-callback form.
 */
#include "server/web/api/apirouter.h"

#include <QUrl>

namespace kuv {

void ApiRouter::add(const QByteArray &method, const QString &pattern, RouteAccess access,
                    Handler handler)
{
    m_routes.append(Route{method, pattern, access, std::move(handler)});
}

void ApiRouter::add(const QByteArray &method, const QString &pattern, RouteAccess access,
                    SyncHandler handler)
{
    add(method, pattern, access,
        Handler([handler = std::move(handler)](const ApiCall &call, const HttpReply &reply) {
            reply(handler(call));
        }));
}

std::optional<QStringList> ApiRouter::matchPattern(const QString &pattern, const QString &encodedPath)
{
    const QStringList wanted = pattern.split(QLatin1Char('/'));
    const QStringList given = encodedPath.split(QLatin1Char('/'));
    // The leading slash gives an empty first part on both sides: "/api/v1/stations/{pcno}/bill"
    // has six parts, and a trailing slash in the request would make seven and no match.
    if (wanted.size() != given.size())
        return std::nullopt;
    QStringList params;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString &part = wanted.at(i);
        // Each segment decoded on its own, after the split.
        const QString segment = QUrl::fromPercentEncoding(given.at(i).toUtf8());
        if (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'))) {
            if (segment.isEmpty())
                return std::nullopt;
            params.append(segment);
        } else if (part != segment) {
            return std::nullopt;
        }
    }
    return params;
}

ApiRouter::Match ApiRouter::match(const QByteArray &method, const QString &path) const
{
    Match found;
    for (const Route &route : m_routes) {
        const std::optional<QStringList> params = matchPattern(route.pattern, path);
        if (!params)
            continue;
        if (route.method != method) {
            // The search goes on, since a later route may have the same path with the wanted
            // method; test `route` before this flag.
            found.otherMethod = true;
            continue;
        }
        // Points into m_routes, so a later add() can leave it dangling.
        found.route = &route;
        found.params = *params;
        return found;
    }
    return found;
}

} // namespace kuv
