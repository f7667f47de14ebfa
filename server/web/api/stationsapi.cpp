#include "server/web/api/stationsapi.h"

#include "common/rounding.h"
#include "server/comms/remotecommands.h"
#include "server/core/servercontext.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/stationlinks.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/remotecommandname.h"
#include "server/web/api/stationattention.h"
#include "server/web/api/stationjson.h"
#include "server/web/api/stationscommand.h"
#include "server/web/api/webinputs.h"
#include "server/web/stationlistcache.h"

#include <QJsonArray>

#include <limits>

namespace kuv {

namespace {

const QString STATION_PATH = QStringLiteral("/api/v1/stations/{pcno}");
constexpr double MOST_MINUTES = 100000;

HttpResponse stateOf(const AdminApiServices &services, qint64 stationId)
{
    const Result<PcRow> row = PcTable::read(services.context.cafe, stationId);
    if (!row)
        return HttpResponse::error(500, QStringLiteral("The station could not be read."));
    return HttpResponse::json(stationJson(*row, services.links, StationAttentionReader(services.context).of(*row)));
}

// An operation on a station busy in a transfer is carried out once the transfer is over; the
// caller is answered at once and sees the outcome in the station's state afterwards.
HttpResponse queued(const QString &pcNo)
{
    return HttpResponse::json(
        QJsonObject{{QStringLiteral("queued"), queuedBehindTransferText(pcNo)}}, 202);
}

HttpResponse listStations(const AdminApiServices &services, StationListCache &cache)
{
    if (const std::optional<QByteArray> kept = cache.fresh())
        return HttpResponse::file(QByteArrayLiteral("application/json"), *kept);
    const Result<QList<PcRow>> rows = PcTable::readAll(services.context.cafe, PcOrder::ByPcNo);
    if (!rows)
        return HttpResponse::error(500, QStringLiteral("The stations could not be read."));
    const StationAttentionReader attention(services.context);
    CompactJson list;
    list.beginArray();
    for (const PcRow &row : *rows)
        list.object(stationFields(row, services.links, attention.of(row)));
    list.endArray();
    const HttpResponse response = HttpResponse::file(QByteArrayLiteral("application/json"), list.take());
    cache.keep(response.body);
    return response;
}

HttpResponse start(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    const double minutes = input.optionalNumber(QStringLiteral("minutes"), 0, MOST_MINUTES).value_or(0);
    const QString kind = input.optionalText(QStringLiteral("kind"), 20).value_or(QStringLiteral("additional"));
    const std::optional<double> rate = input.optionalNumber(QStringLiteral("rate_per_hour"), 0,
                                                            std::numeric_limits<qint16>::max());
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (kind != QLatin1String("additional") && kind != QLatin1String("free"))
        return HttpResponse::error(400, QStringLiteral("\"kind\" must be \"additional\" or \"free\"."));
    const bool free = kind == QLatin1String("free");
    ConsoleInputs inputs = webInputs(services, call.user);
    inputs.minutesBox = QString::number(minutes, 'g', 15);
    inputs.minuteKind = free ? MinuteKind::Free : MinuteKind::Additional;
    // An idle station's paid minutes are its initial minutes, set before the start as the
    // station page's "Adjust Initial" sets them; the minutes box adds to a running usage.
    if (!row->inUse() && !free && minutes > 0) {
        const Result<void> written =
            PcTable::update(services.context.cafe, row->id, {{PcColumn::SETMIN, minutes}});
        if (!written)
            return HttpResponse::error(500, QStringLiteral("The minutes could not be written: ")
                                                + written.error());
        inputs.minutesBox = QStringLiteral("0");
    }
    const StartOutcome started =
        services.stations.StartStation(row->id, rate ? qint16(roundWhole(*rate)) : qint16(0), inputs);
    return started.queued ? queued(row->pcNo) : stateOf(services, row->id);
}

HttpResponse stop(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    if (!row->inUse())
        return HttpResponse::error(409, QStringLiteral("The station is not in use."));
    const StationQueue::Ran stopped =
        services.stations.StopStation(row->id, webInputs(services, call.user));
    if (stopped == StationQueue::Ran::Queued)
        return queued(row->pcNo);
    return stateOf(services, row->id);
}

HttpResponse pause(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    switch (services.stations.PauseStation(row->id)) {
    case PauseOutcome::Paused:
        return stateOf(services, row->id);
    case PauseOutcome::Queued:
        return queued(row->pcNo);
    case PauseOutcome::AlreadyPaused:
        return HttpResponse::error(409, QStringLiteral("The station is paused already."));
    case PauseOutcome::NotInUse:
        return HttpResponse::error(409, QStringLiteral("The station is not in use."));
    case PauseOutcome::Failed:
        break;
    }
    return HttpResponse::error(500, QStringLiteral("The station could not be paused."));
}

// A paused usage goes on as the console's Start goes on with it: without further minutes.
HttpResponse resume(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    if (!row->paused())
        return HttpResponse::error(409, QStringLiteral("The station is not paused."));
    if (services.stations.StartStation(row->id, 0, webInputs(services, call.user)).queued)
        return queued(row->pcNo);
    return stateOf(services, row->id);
}

HttpResponse transfer(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    const QString target = input.text(QStringLiteral("to"));
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const std::optional<PcRow> to = stationNamed(services.context.cafe, target);
    if (!to)
        return noStation(target);
    switch (services.stations.TransferUsage(row->id, target)) {
    case TransferOutcome::Transferred:
        return stateOf(services, to->id);
    case TransferOutcome::Queued:
        return queued(row->pcNo);
    case TransferOutcome::SourceIdle:
        return HttpResponse::error(409, QStringLiteral("The station is not in use."));
    case TransferOutcome::TargetNotFound:
        return noStation(target);
    case TransferOutcome::TargetNotFree:
        return HttpResponse::error(409, QStringLiteral("The station %1 is not free.").arg(target));
    case TransferOutcome::Failed:
        break;
    }
    return HttpResponse::error(500, QStringLiteral("The usage could not be moved."));
}

HttpResponse command(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    const QString name = input.text(QStringLiteral("command"), 40);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (!services.commands)
        return HttpResponse::error(409, QStringLiteral("Remote commands are not available."));
    const std::optional<RemoteCommandName> known = remoteCommandNamed(name);
    if (!known)
        return HttpResponse::error(400, QStringLiteral("There is no command \"%1\".").arg(name));
    if (known->quick)
        services.commands->Send(*known->quick, row->id, webInputs(services, call.user));
    else if (!services.commands->SendControl(known->controlIndex, WalkScope::SelectedOnly, row->pcNo.trimmed()))
        return HttpResponse::error(409, QStringLiteral("Another walk over the stations is running."));
    return stateOf(services, row->id);
}

// The staff have seen to a calling station: its mark goes, as at the console.
HttpResponse callSeenTo(AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    if (!services.commands)
        return HttpResponse::error(409, QStringLiteral("Remote commands are not available."));
    services.commands->AcknowledgeCall(row->pcNo);
    return stateOf(services, row->id);
}

} // namespace

void addStationRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    auto *cache = new StationListCache(services.stations, &owner);
    if (services.links)
        QObject::connect(services.links, &StationLinks::changed, cache, &StationListCache::forget);
    router.add("GET", QStringLiteral("/api/v1/stations"), RouteAccess::LoggedIn,
               Sync([s, cache](const ApiCall &) { return listStations(*s, *cache); }));
    router.add("POST", QStringLiteral("/api/v1/stations/command"), RouteAccess::LoggedIn,
               Sync([s, cache](const ApiCall &call) {
                   const HttpResponse response = commandStations(*s, call);
                   cache->forget();
                   return response;
               }));
    const std::pair<const char *, HttpResponse (*)(AdminApiServices &, const ApiCall &)> actions[] = {
        {"/start", start},       {"/stop", stop},         {"/pause", pause},
        {"/continue", resume},   {"/transfer", transfer}, {"/command", command},
        {"/acknowledge-call", callSeenTo},
    };
    for (const auto &[suffix, action] : actions)
        router.add("POST", STATION_PATH + QLatin1String(suffix), RouteAccess::LoggedIn,
                   Sync([s, action, cache](const ApiCall &call) {
                       // Whatever the action did, the next list is read afresh.
                       const HttpResponse response = action(*s, call);
                       cache->forget();
                       return response;
                   }));
}

} // namespace kuv
