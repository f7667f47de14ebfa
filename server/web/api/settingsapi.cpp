/*
 * Reads and changes the café's price list, its hourly rates and its global variables. Changes go
 * through the same models and helpers as the console's grids, so an entry is added by filling in
 * the empty last row. Handlers read the stored data afresh before they look up a row or a value,
 * and a successful change is answered with the list or variable read once more. The price list can
 * be changed here when it is the café's own, and is refused with 409 otherwise.
 */
#include "server/web/api/settingsapi.h"

#include "server/billing/chargedescriptions.h"
#include "server/billing/othersdesclist.h"
#include "server/core/globalvariables.h"
#include "server/core/servercontext.h"
#include "server/stations/rates.h"
#include "server/stations/ratesmodel.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"

#include <QJsonArray>

namespace kuv {

namespace {

constexpr int LONGEST_VALUE = 100;
constexpr double HIGHEST_RATE = 100000;

// Queries again before listing, so the answer holds the stored entries; the functions that change
// the list end with this call for the same reason.
HttpResponse priceList(ChargeDescriptions &descriptions)
{
    QString error;
    if (!descriptions.requery(&error))
        return HttpResponse::error(500, QStringLiteral("The price list could not be read: ") + error);
    QJsonArray list;
    for (const ChargeDescription &entry : descriptions.entries())
        list.append(QJsonObject{{QStringLiteral("description"), entry.description},
                                {QStringLiteral("unit_price"), entry.unitPrice.toDouble()}});
    return HttpResponse::json(list);
}

// The café's own price list, which only it keeps: the inventory's items are its own.
OthersDescList *ownPriceList(ChargeDescriptions &descriptions)
{
    // The cast gives null when the list in use is of another class, and the callers turn that null
    // into their 409.
    return qobject_cast<OthersDescList *>(&descriptions);
}

// Blanks around either text are ignored but case counts: "Coffee " finds "Coffee", and "coffee"
// does not. The row returned is valid until the list is queried again.
int entryRow(const ChargeDescriptions &descriptions, const QString &description)
{
    const QList<ChargeDescription> &entries = descriptions.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).description.trimmed() == description.trimmed())
            return int(i);
    }
    return -1;
}

HttpResponse priceAdded(ChargeDescriptions &descriptions, const ApiCall &call)
{
    OthersDescList *list = ownPriceList(descriptions);
    // Checked before the body is read, so a list that cannot be changed is reported as such even
    // when the input is wrong too.
    if (!list)
        return HttpResponse::error(409, QStringLiteral("The price list comes from the inventory database."));
    JsonInput input(call.body);
    const QString description = input.text(QStringLiteral("description"), OthersDescList::DESCRIPTION_LENGTH);
    const double price = input.number(QStringLiteral("unit_price"), 0, 1e9);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (!list->requery() || entryRow(*list, description) >= 0)
        return HttpResponse::error(409, QStringLiteral("\"%1\" is on the price list already.").arg(description));
    // As typed into the grid's empty last row: the description adds the entry, then its price.
    const int row = int(list->entries().size());
    // The entries take rows 0 to size - 1, so `row` is the empty line after them: with 3 entries
    // it is row 3. The description has to go first, as it creates the entry the price belongs to,
    // and if it is refused the price is not tried.
    if (!list->setData(list->index(row, ChargeDescriptions::DescriptionColumn), description)
        || !list->setData(list->index(row, ChargeDescriptions::UnitPriceColumn), price))
        return HttpResponse::error(500, QStringLiteral("The price list could not be written."));
    return priceList(descriptions);
}

HttpResponse priceRemoved(ChargeDescriptions &descriptions, const ApiCall &call)
{
    OthersDescList *list = ownPriceList(descriptions);
    if (!list)
        return HttpResponse::error(409, QStringLiteral("The price list comes from the inventory database."));
    // The row is looked up in the freshly read list and used right away, because its number would
    // not fit after another query that changed the order or count.
    const int row = list->requery() ? entryRow(*list, call.param(0)) : -1;
    if (row < 0)
        return HttpResponse::error(404, QStringLiteral("\"%1\" is not on the price list.").arg(call.param(0)));
    QString error;
    if (!list->removeEntry(row, &error))
        return HttpResponse::error(500, QStringLiteral("The entry could not be removed: ") + error);
    // Sends the remaining list, so the client needs no second request.
    return priceList(descriptions);
}

HttpResponse rates(const AdminApiServices &services)
{
    QString error;
    // An empty list of rates is a good answer here; a missing one means that reading failed, and
    // `error` says why.
    const auto named = Rates::namedRates(services.context.cafe, &error);
    if (!named)
        return HttpResponse::error(500, QStringLiteral("The rates could not be read: ") + error);
    QJsonArray list;
    for (const Rates::NamedRate &rate : *named)
        list.append(QJsonObject{{QStringLiteral("description"), rate.description},
                                {QStringLiteral("rate_per_hour"), rate.rate.toDouble()}});
    // The default rate stands apart from the named ones because it has no description to list it
    // under.
    return HttpResponse::json(QJsonObject{
        {QStringLiteral("default_rate_per_hour"), Rates::DefaultRatePerHr(services.context.cafe)},
        {QStringLiteral("rates"), list}});
}

// A named rate added as the Administration tab's rates grid adds one: typed into its empty
// line, the description first and then the rate, each written and logged at once.
HttpResponse rateAdded(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const QString description = input.text(QStringLiteral("description"), RatesModel::DESCRIPTION_MAX_LENGTH);
    const double rate = input.number(QStringLiteral("rate_per_hour"), 0, HIGHEST_RATE);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    if (description.trimmed().isEmpty())
        return HttpResponse::error(400, QStringLiteral("Give the rate a \"description\"."));
    // A model made for this one call, apart from any that a window shows. It is opened as
    // editable, since the rate is entered through setData(), and gets the log before the first
    // change so that the change can be logged.
    RatesModel model(services.context.cafe, RatesEditing::Editable);
    model.setLog(services.context.log);
    QString error;
    if (!model.refresh(&error))
        return HttpResponse::error(500, QStringLiteral("The rates could not be read: ") + error);
    // refresh() has to come first, as the row count includes the empty last line: with 3 rates
    // rowCount() is 4 and the new rate goes into row 3.
    const int added = model.rowCount() - 1;
    // As in the grid, the rate is passed as text, here with four decimals: 12.5 becomes "12.5000".
    // If the description is refused, the rate is not written.
    if (!model.setData(model.index(added, RatesModel::Description), description)
        || !model.setData(model.index(added, RatesModel::Rate), QString::number(rate, 'f', 4)))
        return HttpResponse::error(500, QStringLiteral("The rate could not be written."));
    return rates(services);
}

HttpResponse variable(const AdminApiServices &services, const ApiCall &call)
{
    QString error;
    // No value can mean a failed read or an unknown name. The error text separates them, so it is
    // tested first: 500 for the failure, 404 for the name.
    const std::optional<QString> value = GlobalVariables::read(services.context.cafe, call.param(0), &error);
    if (!error.isEmpty())
        return HttpResponse::error(500, QStringLiteral("The variable could not be read: ") + error);
    if (!value)
        return HttpResponse::error(404, QStringLiteral("There is no global variable \"%1\".").arg(call.param(0)));
    return HttpResponse::json(QJsonObject{{QStringLiteral("name"), call.param(0)},
                                          {QStringLiteral("value"), *value}});
}

// A variable that is missing is added first, as the Global Variables grid adds one.
HttpResponse variableWritten(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    // The value is trimmed and must hold 1 to 100 characters, so a variable cannot be set to an
    // empty text through this route.
    const QString value = input.text(QStringLiteral("value"), LONGEST_VALUE);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    QString error;
    // The read handler doubles as the test for existence. A 404 leads to adding the variable and
    // then on to the write; another failure, such as a 500, is returned unchanged before anything
    // is written.
    const HttpResponse now = variable(services, call);
    // When adding fails, the name decides the blame: an unacceptable name is the caller's mistake
    // and gives 400, while an acceptable one points to the database and gives 500.
    if (now.status == 404 && !GlobalVariables::add(services.context.cafe, call.param(0), &error))
        return HttpResponse::error(GlobalVariables::isVariableName(call.param(0)) ? 500 : 400, error);
    if (now.failed() && now.status != 404)
        return now;
    if (!GlobalVariables::write(services.context.cafe, call.param(0), value, &error))
        return HttpResponse::error(500, QStringLiteral("The variable could not be written: ") + error);
    // Read back after the write, so the client sees the value as stored.
    return variable(services, call);
}

} // namespace

void addSettingsRoutes(ApiRouter &router, AdminApiServices &services, ChargeDescriptions &descriptions)
{
    using Sync = ApiRouter::SyncHandler;
    // The handlers keep plain pointers, so the services and the price list must outlive the
    // routes. Reading is open to whoever is logged in, while the routes that change something ask
    // for the chief administrator.
    AdminApiServices *s = &services;
    ChargeDescriptions *d = &descriptions;
    router.add("GET", QStringLiteral("/api/v1/charges-list"), RouteAccess::LoggedIn,
               Sync([d](const ApiCall &) { return priceList(*d); }));
    router.add("POST", QStringLiteral("/api/v1/charges-list"), RouteAccess::Chief,
               Sync([d](const ApiCall &call) { return priceAdded(*d, call); }));
    router.add("DELETE", QStringLiteral("/api/v1/charges-list/{description}"), RouteAccess::Chief,
               Sync([d](const ApiCall &call) { return priceRemoved(*d, call); }));
    router.add("GET", QStringLiteral("/api/v1/rates"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &) { return rates(*s); }));
    router.add("POST", QStringLiteral("/api/v1/rates"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return rateAdded(*s, call); }));
    router.add("GET", QStringLiteral("/api/v1/global-variables/{name}"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &call) { return variable(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/global-variables/{name}"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return variableWritten(*s, call); }));
}

} // namespace kuv
