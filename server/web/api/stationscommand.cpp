#include "server/web/api/stationscommand.h"

#include "server/comms/remotecommands.h"
#include "server/core/servercontext.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/remotecommandname.h"
#include "server/web/api/webinputs.h"

#include <QJsonArray>

#include <variant>

namespace kuv {

namespace {

using Chosen = std::variant<QList<PcRow>, HttpResponse>;

// The rows the body's "stations" names, in the table's stored order: every row for "all".
Chosen chosenStations(const AdminApiServices &services, const QJsonValue &stations)
{
    const Result<QList<PcRow>> rows = PcTable::readAll(services.context.cafe, PcOrder::ByKey);
    if (!rows)
        return HttpResponse::error(500, QStringLiteral("The stations could not be read."));
    if (stations == QJsonValue(QStringLiteral("all")))
        return *rows;
    if (!stations.isArray() || stations.toArray().isEmpty())
        return HttpResponse::error(400, QStringLiteral("\"stations\" must be \"all\" or a list of station names."));
    QSet<QString> names;
    for (const QJsonValue &name : stations.toArray()) {
        if (!name.isString())
            return HttpResponse::error(400, QStringLiteral("\"stations\" must hold station names."));
        names.insert(name.toString().trimmed());
    }
    QList<PcRow> chosen;
    for (const PcRow &row : *rows) {
        if (names.remove(row.pcNo.trimmed()))
            chosen.append(row);
    }
    if (!names.isEmpty())
        return HttpResponse::error(404, QStringLiteral("There is no station \"%1\".").arg(*names.cbegin()));
    return chosen;
}

QString toWhom(const QJsonValue &stations, const QList<PcRow> &rows)
{
    if (stations.isString())
        return QStringLiteral("All");
    QStringList names;
    for (const PcRow &row : rows)
        names.append(row.pcNo.trimmed());
    return names.join(QStringLiteral(", "));
}

} // namespace

HttpResponse commandStations(AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const QString name = input.text(QStringLiteral("command"), 40);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const std::optional<RemoteCommandName> known = remoteCommandNamed(name);
    if (!known)
        return HttpResponse::error(400, QStringLiteral("There is no command \"%1\".").arg(name));
    const QJsonValue stations = call.body.value(QStringLiteral("stations"));
    Chosen chosen = chosenStations(services, stations);
    if (HttpResponse *refused = std::get_if<HttpResponse>(&chosen))
        return *refused;
    const QList<PcRow> &rows = std::get<QList<PcRow>>(chosen);
    if (!services.commands)
        return HttpResponse::error(409, QStringLiteral("Remote commands are not available."));
    if (known->quick) {
        const ConsoleInputs inputs = webInputs(services, call.user);
        for (const PcRow &row : rows)
            services.commands->Send(*known->quick, row.id, inputs);
    } else {
        QList<StationAddress> addresses;
        for (const PcRow &row : rows)
            addresses.append({row.pcNo, row.ip});
        if (!services.commands->SendControlTo(known->controlIndex, addresses, toWhom(stations, rows)))
            return HttpResponse::error(409, QStringLiteral("Another walk over the stations is running."));
    }
    QJsonArray sentTo;
    for (const PcRow &row : rows)
        sentTo.append(row.pcNo.trimmed());
    return HttpResponse::json(QJsonObject{{QStringLiteral("command"), name},
                                          {QStringLiteral("stations"), sentTo}},
                              202);
}

} // namespace kuv
