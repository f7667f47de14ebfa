#include "server/web/api/wakeapi.h"

#include "server/comms/stationwaker.h"
#include "server/core/servercontext.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kuv {

namespace {

using Kind = StationWaker::Outcome::Kind;

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Sent:
        return QStringLiteral("sent");
    case Kind::NoHardwareAddress:
        return QStringLiteral("no hardware address");
    case Kind::NotSent:
        break;
    }
    return QStringLiteral("not sent");
}

QJsonObject outcomeJson(const StationWaker::Outcome &outcome)
{
    return {{QStringLiteral("pcno"), outcome.pcNo.trimmed()},
            {QStringLiteral("sent"), outcome.kind == Kind::Sent},
            {QStringLiteral("outcome"), kindText(outcome.kind)},
            {QStringLiteral("hardware_address"), outcome.hardwareAddress},
            {QStringLiteral("detail"), outcome.detail}};
}

HttpResponse noWaker()
{
    return HttpResponse::error(503, QStringLiteral("This server sends nothing to the stations."));
}

HttpResponse wakeStation(const AdminApiServices &services, const ApiCall &call)
{
    if (!services.waker)
        return noWaker();
    const Result<QList<StationWaker::Outcome>> outcomes = services.waker->wake({call.param(0)});
    if (!outcomes)
        return HttpResponse::error(404, outcomes.error());
    const StationWaker::Outcome &outcome = outcomes->first();
    return HttpResponse::json(outcomeJson(outcome), outcome.kind == Kind::Sent ? 200 : 409);
}

HttpResponse wakeMany(const AdminApiServices &services, const ApiCall &)
{
    if (!services.waker)
        return noWaker();
    const Result<QList<StationWaker::Outcome>> outcomes = services.waker->wake();
    if (!outcomes)
        return HttpResponse::error(500, outcomes.error());
    QJsonArray list;
    for (const StationWaker::Outcome &outcome : *outcomes)
        list.append(outcomeJson(outcome));
    return HttpResponse::json(list);
}

HttpResponse hardwareAddressSet(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const QString typed = input.optionalText(QStringLiteral("hardware_address"), 17).value_or(QString());
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const Result<void> set = StationWaker::setHardwareAddress(services.context.cafe, call.param(0), typed);
    if (!set)
        return HttpResponse::error(400, set.error());
    return HttpResponse::json(QJsonObject{{QStringLiteral("pcno"), call.param(0).trimmed()},
                                          {QStringLiteral("hardware_address"), typed.trimmed().toLower()}});
}

} // namespace

void addWakeRoutes(ApiRouter &router, AdminApiServices &services)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    router.add("POST", QStringLiteral("/api/v1/stations/{pcno}/wake"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &call) { return wakeStation(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/wake"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &call) { return wakeMany(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/stations/{pcno}/hardware-address"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return hardwareAddressSet(*s, call); }));
}

} // namespace kuv
