#pragma once

#include "server/web/api/apicall.h"
#include "server/web/api/httpresponse.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kuv {

// Who may call a route.
enum class RouteAccess {
    Anyone,  // no session needed (the login itself)
    LoggedIn, // any administrator with a live session
    Chief,   // only the chief administrator ("admin"), as the console allows
};

// The API's route table: a method and a path pattern ("/api/v1/stations/{pcno}/start", a
// placeholder matching one path segment) for each handler. The table is open to reading so
// that its routes can be compared with the published description.
class ApiRouter
{
public:
    using Handler = std::function<void(const ApiCall &call, const HttpReply &reply)>;
    using SyncHandler = std::function<HttpResponse(const ApiCall &call)>;

    struct Route {
        QByteArray method;
        QString pattern;
        RouteAccess access = RouteAccess::LoggedIn;
        Handler handler;
    };

    struct Match {
        const Route *route = nullptr;
        QStringList params;
        // The path is known but not with this method.
        bool otherMethod = false;
    };

    void add(const QByteArray &method, const QString &pattern, RouteAccess access, Handler handler);
    void add(const QByteArray &method, const QString &pattern, RouteAccess access,
             SyncHandler handler);

    // `encodedPath`: the request's path with its percent-encoding, split before decoding.
    Match match(const QByteArray &method, const QString &encodedPath) const;
    const QList<Route> &routes() const { return m_routes; }

private:
    static std::optional<QStringList> matchPattern(const QString &pattern, const QString &encodedPath);

    QList<Route> m_routes;
};

} // namespace kuv
