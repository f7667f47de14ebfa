#include "server/web/api/zonesapi.h"

#include "server/comms/stationwaker.h"
#include "server/core/servercontext.h"
#include "server/reports/zoneincome.h"
#include "server/stations/rateschedule.h"
#include "server/stations/stationoperations.h"
#include "server/stations/zones.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/stationjson.h"
#include "server/web/api/workerpdf.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kuv {

namespace {

constexpr double MOST_RATE = 1e9;

HttpResponse failed(const QString &why)
{
    return HttpResponse::error(500, QStringLiteral("The zones could not be read: ") + why);
}

std::variant<Zone, HttpResponse> namedZone(const AdminApiServices &services, const QString &name)
{
    const Result<std::optional<Zone>> zone = Zones::named(services.context.cafe, name);
    if (!zone)
        return failed(zone.error());
    if (!*zone)
        return HttpResponse::error(404, QStringLiteral("There is no zone named \"%1\".").arg(name));
    return **zone;
}

QJsonObject zoneJson(const AdminApiServices &services, const Zone &zone, const QHash<QString, QString> &stations)
{
    QJsonArray members;
    for (auto it = stations.constBegin(); it != stations.constEnd(); ++it) {
        if (it.value() == zone.name)
            members.append(it.key());
    }
    QJsonArray lines;
    for (const RatePeriod &period : RateSchedule::readZone(services.context.cafe, zone.id).value_or(RateSchedule()).periods())
        lines.append(QJsonObject{{QStringLiteral("days"), daysText(period.days)},
                                 {QStringLiteral("from"), timeOfDayText(period.from)},
                                 {QStringLiteral("to"), timeOfDayText(period.to)},
                                 {QStringLiteral("rate_per_hour"), period.rate.toDouble()}});
    return {{QStringLiteral("name"), zone.name},
            {QStringLiteral("rate_per_hour"), zone.ratePerHour},
            {QStringLiteral("stations"), members},
            {QStringLiteral("schedule"), lines}};
}

HttpResponse listed(const AdminApiServices &services, const ApiCall &)
{
    const Result<QList<Zone>> zones = Zones::list(services.context.cafe);
    const Result<QHash<QString, QString>> stations = Zones::stationZoneNames(services.context.cafe);
    if (!zones || !stations)
        return failed(zones ? stations.error() : zones.error());
    QJsonArray list;
    for (const Zone &zone : *zones)
        list.append(zoneJson(services, zone, *stations));
    return HttpResponse::json(list);
}

HttpResponse added(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const QString name = input.text(QStringLiteral("name"), Zones::MOST_NAME_LENGTH);
    const double rate = input.optionalNumber(QStringLiteral("rate_per_hour"), 0, MOST_RATE).value_or(0);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const Result<Zone> zone = Zones::add(services.context.cafe, name, rate);
    if (!zone)
        return HttpResponse::error(409, zone.error());
    return HttpResponse::json(zoneJson(services, *zone, {}), 201);
}

HttpResponse priced(const AdminApiServices &services, const ApiCall &call)
{
    const auto zone = namedZone(services, call.param(0));
    if (const auto *refusal = std::get_if<HttpResponse>(&zone))
        return *refusal;
    JsonInput input(call.body);
    const double rate = input.number(QStringLiteral("rate_per_hour"), 0, MOST_RATE);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (const Result<void> set = Zones::setRate(services.context.cafe, std::get<Zone>(zone).id, rate); !set)
        return HttpResponse::error(500, set.error());
    return listed(services, call);
}

HttpResponse lineAdded(const AdminApiServices &services, const ApiCall &call)
{
    const auto zone = namedZone(services, call.param(0));
    if (const auto *refusal = std::get_if<HttpResponse>(&zone))
        return *refusal;
    JsonInput input(call.body);
    const QString days = input.text(QStringLiteral("days"), 7);
    const QString from = input.text(QStringLiteral("from"), 5);
    const QString to = input.text(QStringLiteral("to"), 5);
    const double rate = input.number(QStringLiteral("rate_per_hour"), 0, MOST_RATE);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (const Result<void> set = Zones::addScheduleLine(services.context.cafe, std::get<Zone>(zone).id, days, from, to, rate);
        !set)
        return HttpResponse::error(400, set.error());
    return listed(services, call);
}

HttpResponse removed(const AdminApiServices &services, const ApiCall &call)
{
    const auto zone = namedZone(services, call.param(0));
    if (const auto *refusal = std::get_if<HttpResponse>(&zone))
        return *refusal;
    if (const Result<void> gone = Zones::remove(services.context.cafe, std::get<Zone>(zone).id); !gone)
        return HttpResponse::error(500, gone.error());
    Q_EMIT services.stations.stationsChanged();
    return listed(services, call);
}

HttpResponse stationPlaced(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    const std::optional<QString> name = input.optionalText(QStringLiteral("zone"), Zones::MOST_NAME_LENGTH);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    std::optional<qint64> zoneId;
    if (name) {
        const auto zone = namedZone(services, *name);
        if (const auto *refusal = std::get_if<HttpResponse>(&zone))
            return *refusal;
        zoneId = std::get<Zone>(zone).id;
    }
    if (const Result<void> set = Zones::assign(services.context.cafe, row->pcNo, zoneId); !set)
        return HttpResponse::error(500, set.error());
    Q_EMIT services.stations.stationsChanged();
    return HttpResponse::json(QJsonObject{{QStringLiteral("pcno"), row->pcNo.trimmed()},
                                          {QStringLiteral("zone"), name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null)}});
}

HttpResponse woken(const AdminApiServices &services, const ApiCall &call)
{
    const auto zone = namedZone(services, call.param(0));
    if (const auto *refusal = std::get_if<HttpResponse>(&zone))
        return *refusal;
    if (!services.waker)
        return HttpResponse::error(503, QStringLiteral("This server sends nothing to the stations."));
    const Result<QHash<QString, QString>> stations = Zones::stationZoneNames(services.context.cafe);
    if (!stations)
        return failed(stations.error());
    QStringList members;
    for (auto it = stations->constBegin(); it != stations->constEnd(); ++it) {
        if (it.value() == std::get<Zone>(zone).name)
            members.append(it.key());
    }
    members.sort();
    QJsonArray list;
    if (!members.isEmpty()) {
        const Result<QList<StationWaker::Outcome>> outcomes = services.waker->wake(members);
        if (!outcomes)
            return HttpResponse::error(500, outcomes.error());
        for (const StationWaker::Outcome &outcome : *outcomes)
            list.append(QJsonObject{{QStringLiteral("pcno"), outcome.pcNo.trimmed()},
                                    {QStringLiteral("sent"), outcome.kind == StationWaker::Outcome::Kind::Sent},
                                    {QStringLiteral("hardware_address"), outcome.hardwareAddress}});
    }
    return HttpResponse::json(list);
}

// ?date=YYYY-MM-DD for a day, ?month=YYYY-MM for a month. The income is read and laid out
// on a report worker.
void incomePdf(const AdminApiServices &services, QObject &owner, const ApiCall &call, const HttpReply &reply)
{
    const QString day = call.request.query.queryItemValue(QStringLiteral("date"));
    const QString month = call.request.query.queryItemValue(QStringLiteral("month"));
    QDate from = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    QDate until = from.addDays(1);
    QString title = QStringLiteral("PC INCOME PER ZONE FOR ") + day;
    if (day.isEmpty()) {
        from = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        until = from.addMonths(1);
        title = QStringLiteral("PC INCOME PER ZONE FOR ") + month;
    }
    if (!from.isValid() || (!day.isEmpty() && !month.isEmpty()))
        return reply(HttpResponse::error(400, QStringLiteral("Give date=YYYY-MM-DD or month=YYYY-MM.")));
    replyWithWorkerPdf(
        services.context.cafe,
        [from, until, title](const QSqlDatabase &db) { return zoneIncomeReport(db, from, until, title); },
        QStringLiteral("GET zone income - ") + title, owner, reply);
}

} // namespace

void addZoneRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    const auto route = [&router, s](const char *method, const QString &pattern, RouteAccess access,
                                    HttpResponse (*handler)(const AdminApiServices &, const ApiCall &)) {
        router.add(method, pattern, access, Sync([s, handler](const ApiCall &call) { return handler(*s, call); }));
    };
    const QString zones = QStringLiteral("/api/v1/zones");
    route("GET", zones, RouteAccess::LoggedIn, listed);
    route("POST", zones, RouteAccess::Chief, added);
    // Named before {name}, which would take it.
    QObject *o = &owner;
    router.add("GET", zones + QStringLiteral("/income.pdf"), RouteAccess::LoggedIn,
               ApiRouter::Handler([s, o](const ApiCall &call, const HttpReply &reply) { incomePdf(*s, *o, call, reply); }));
    route("DELETE", zones + QStringLiteral("/{name}"), RouteAccess::Chief, removed);
    route("POST", zones + QStringLiteral("/{name}/rate"), RouteAccess::Chief, priced);
    route("POST", zones + QStringLiteral("/{name}/schedule"), RouteAccess::Chief, lineAdded);
    route("POST", zones + QStringLiteral("/{name}/wake"), RouteAccess::LoggedIn, woken);
    router.add("POST", QStringLiteral("/api/v1/stations/{pcno}/zone"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return stationPlaced(*s, call); }));
}

} // namespace kuv
