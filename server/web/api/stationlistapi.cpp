/*
 * Adds, renames and removes stations for the chief administrator. Adding and renaming share one
 * path: namingOf checks the name and address, writeNaming stores them, the change is logged, and
 * stateOf announces it and answers with the station as it now stands. The checks come before the
 * first write, so a refused request leaves the table as it was. Removal is left to the station
 * operations, whose outcome is only translated into a status here.
 */
#include "server/web/api/stationlistapi.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/removestation.h"
#include "server/stations/stationnaminglog.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/stationattention.h"
#include "server/web/api/stationjson.h"

#include <QHostAddress>

namespace kuv {

namespace {

constexpr int LONGEST_NAME = 20;

// The name and address a request gives, each checked; nothing given stays as it is.
struct StationNaming {
    std::optional<QString> name;
    std::optional<QString> ip;
    QString error;
};

StationNaming namingOf(const QJsonObject &body, const QSqlDatabase &cafe, std::optional<qint64> self)
{
    JsonInput input(body);
    // Braces evaluate their values from left to right, so input.error() is asked after both fields
    // were read and can report a fault in either. The address gets 15 characters, the length of
    // 255.255.255.255.
    StationNaming naming{input.optionalText(QStringLiteral("pcno"), LONGEST_NAME),
                         input.optionalText(QStringLiteral("ip"), 15), input.error()};
    if (!naming.error.isEmpty())
        return naming;
    QHostAddress address;
    // setAddress also accepts IPv6, so "::1" parses and is turned away only by the protocol test.
    if (naming.ip && (!address.setAddress(*naming.ip) || address.protocol() != QAbstractSocket::IPv4Protocol))
        naming.error = QStringLiteral("\"ip\" must be an IPv4 address.");
    if (naming.name) {
        const std::optional<PcRow> same = stationNamed(cafe, *naming.name);
        // A station may keep its own name: renaming id 7 to the name it has finds id 7 and passes.
        // For a new station self is empty, which differs from every id, so each match is a clash.
        if (same && same->id != self)
            naming.error = QStringLiteral("A station is named \"%1\" already.").arg(*naming.name);
    }
    return naming;
}

// Writes only the columns the request gave, so a rename that sends just "ip" leaves the name
// alone.
Result<void> writeNaming(const QSqlDatabase &cafe, qint64 id, const StationNaming &naming)
{
    PcFields fields;
    if (naming.name)
        fields.append({PcColumn::PCNO, *naming.name});
    if (naming.ip)
        fields.append({PcColumn::IP, *naming.ip});
    return PcTable::update(cafe, id, fields);
}

HttpResponse stateOf(const AdminApiServices &services, qint64 id)
{
    // Sent before the row is read back, so listeners hear of the change even when that read fails
    // and the answer is 500.
    Q_EMIT services.stations.stationsChanged();
    const Result<PcRow> row = PcTable::read(services.context.cafe, id);
    return row ? HttpResponse::json(stationJson(*row, services.links, StationAttentionReader(services.context).of(*row)))
               : HttpResponse::error(500, QStringLiteral("The station could not be read."));
}

HttpResponse added(const AdminApiServices &services, const ApiCall &call)
{
    const QSqlDatabase &cafe = services.context.cafe;
    const StationNaming naming = namingOf(call.body, cafe, std::nullopt);
    if (!naming.error.isEmpty())
        return HttpResponse::error(400, naming.error);
    if (!naming.name || !naming.ip)
        return HttpResponse::error(400, QStringLiteral("Give the new station's \"pcno\" and \"ip\"."));
    // As the console adds one: the placeholder "New Host", then its name and address.
    const Result<qint64> id = PcTable::addPlaceholder(cafe);
    // A failure to add the row is carried over into named, so both steps share the error answer
    // below and *id is not touched without a row.
    const Result<void> named = id ? writeNaming(cafe, *id, naming) : failureOf(id);
    if (!named)
        return HttpResponse::error(500, QStringLiteral("The station could not be added: ") + named.error());
    if (const Result<PcRow> row = PcTable::read(cafe, *id); row && services.context.log)
        logStationAdded(*services.context.log, *row);
    return stateOf(services, *id);
}

HttpResponse renamed(const AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    if (row->inUse())
        return HttpResponse::error(409, QStringLiteral("The station is in use: stop it first."));
    const StationNaming naming = namingOf(call.body, services.context.cafe, row->id);
    if (!naming.error.isEmpty())
        return HttpResponse::error(400, naming.error);
    const Result<void> named = writeNaming(services.context.cafe, row->id, naming);
    if (!named)
        return HttpResponse::error(500, QStringLiteral("The station could not be written: ") + named.error());
    // row still holds the station as it was before the write, so the log gets the old and the new
    // state; without a log the rename stands all the same.
    if (const Result<PcRow> now = PcTable::read(services.context.cafe, row->id); now && services.context.log)
        logStationNaming(*services.context.log, *row, *now);
    return stateOf(services, row->id);
}

HttpResponse removed(const AdminApiServices &services, const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    switch (services.stations.RemoveStation(row->id, call.user)) {
    // 202 and not 200, because the station is still there: its removal waits behind a transfer.
    case RemoveStationOutcome::Queued:
        return HttpResponse::json(
            QJsonObject{{QStringLiteral("queued"), queuedBehindTransferText(row->pcNo)}}, 202);
    case RemoveStationOutcome::Removed:
        return HttpResponse::json(QJsonObject{{QStringLiteral("removed"), row->pcNo.trimmed()}});
    case RemoveStationOutcome::NotAllowed:
        return HttpResponse::error(403, QStringLiteral("Only the chief administrator may do this."));
    case RemoveStationOutcome::InUse:
        return HttpResponse::error(409, QStringLiteral("The station is in use: stop it first."));
    // Leaves the switch for the 500 below, which also answers an outcome that has no case of its
    // own.
    case RemoveStationOutcome::Failed:
        break;
    }
    return HttpResponse::error(500, QStringLiteral("The station could not be removed."));
}

} // namespace

// The handlers for adding and renaming make no check of the user's rights themselves, so
// RouteAccess::Chief is what keeps others out. The routes hold a pointer to services, which must
// outlive them.
void addStationListRoutes(ApiRouter &router, AdminApiServices &services)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    router.add("POST", QStringLiteral("/api/v1/stations"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return added(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/stations/{pcno}/rename"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return renamed(*s, call); }));
    router.add("DELETE", QStringLiteral("/api/v1/stations/{pcno}"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return removed(*s, call); }));
}

} // namespace kuv
