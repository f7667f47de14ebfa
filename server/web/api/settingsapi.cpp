#include "server/web/api/settingsapi.h"

#include "server/billing/chargedescriptions.h"
#include "server/core/globalvariables.h"
#include "server/core/servercontext.h"
#include "server/stations/rates.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"

#include <QJsonArray>

namespace {

constexpr int LONGEST_VALUE = 100;

HttpResponse priceList(ChargeDescriptions &descriptions)
{
    QString error;
    if (!descriptions.requery(&error))
        return HttpResponse::error(500, QStringLiteral("The price list could not be read: ") + error);
    QJsonArray list;
    for (const ChargeDescription &entry : descriptions.entries())
        list.append(QJsonObject{{QStringLiteral("description"), entry.description},
                                {QStringLiteral("unit_price"), entry.unitPrice}});
    return HttpResponse::json(list);
}

HttpResponse rates(const AdminApiServices &services)
{
    QString error;
    const auto named = Rates::namedRates(services.context.cafe, &error);
    if (!named)
        return HttpResponse::error(500, QStringLiteral("The rates could not be read: ") + error);
    QJsonArray list;
    for (const Rates::NamedRate &rate : *named)
        list.append(QJsonObject{{QStringLiteral("description"), rate.description},
                                {QStringLiteral("rate_per_hour"), rate.rate}});
    return HttpResponse::json(QJsonObject{
        {QStringLiteral("default_rate_per_hour"), Rates::DefaultRatePerHr(services.context.cafe)},
        {QStringLiteral("rates"), list}});
}

HttpResponse variable(const AdminApiServices &services, const ApiCall &call)
{
    QString error;
    const std::optional<QString> value = GlobalVariables::read(services.context.cafe, call.param(0), &error);
    if (!error.isEmpty())
        return HttpResponse::error(500, QStringLiteral("The variable could not be read: ") + error);
    if (!value)
        return HttpResponse::error(404, QStringLiteral("There is no global variable \"%1\".").arg(call.param(0)));
    return HttpResponse::json(QJsonObject{{QStringLiteral("name"), call.param(0)},
                                          {QStringLiteral("value"), *value}});
}

// Only a variable that exists is written: the API adds none.
HttpResponse variableWritten(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const QString value = input.text(QStringLiteral("value"), LONGEST_VALUE);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const HttpResponse now = variable(services, call);
    if (now.failed())
        return now;
    QString error;
    if (!GlobalVariables::write(services.context.cafe, call.param(0), value, &error))
        return HttpResponse::error(500, QStringLiteral("The variable could not be written: ") + error);
    return variable(services, call);
}

} // namespace

void addSettingsRoutes(ApiRouter &router, AdminApiServices &services, ChargeDescriptions &descriptions)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    ChargeDescriptions *d = &descriptions;
    router.add("GET", QStringLiteral("/api/v1/charges-list"), RouteAccess::LoggedIn,
               Sync([d](const ApiCall &) { return priceList(*d); }));
    router.add("GET", QStringLiteral("/api/v1/rates"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &) { return rates(*s); }));
    router.add("GET", QStringLiteral("/api/v1/global-variables/{name}"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &call) { return variable(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/global-variables/{name}"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return variableWritten(*s, call); }));
}
