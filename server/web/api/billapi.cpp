/*
 * Serves the three bill routes of a station: reading the bill, adding another charge and saving
 * with the cash received. Each handler finds the station from the path first; the bill's figures
 * come from a WebBill built for that one request and opened on the station's row. Nothing is kept
 * between requests, so an added charge is answered by reading the whole bill again. Input that
 * fails its checks is answered with 400, a bill that cannot be saved as it stands with 409 and a
 * failed write with 500.
 */
#include "server/web/api/billapi.h"

#include "server/billing/amountinwords.h"
#include "server/billing/bill.h"
#include "server/billing/chargeedit.h"
#include "server/billing/billingsources.h"
#include "server/core/dateserial.h"
#include "server/core/db/sqltransaction.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othercharges.h"
#include "server/billing/otherchargesmodel.h"
#include "server/billing/unpaidusagemodel.h"
#include "common/clock.h"
#include "common/numbermask.h"
#include "common/result.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/shifts/shiftdesk.h"
#include "server/core/db/serverregistry.h"
#include "server/stations/pcrow.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/receiptjson.h"
#include "server/web/api/stationjson.h"

#include <QJsonArray>

#include <memory>

namespace kuv {

namespace {


// The bill of one station opened for the web user, who is its administrator.
class WebBill
{
public:
    // Builds a bill with its own session and context. open() must still be called on it before its
    // figures mean a station's bill.
    WebBill(const AdminApiServices &services, ChargeDescriptions &descriptions, const QString &user)
        : m_session{user}
        , m_context(webContext(services.context))
        , m_posting(makeInventoryPosting(m_context))
        , m_bill(m_context, descriptions, *m_posting)
    {
    }
    Bill &bill() { return m_bill; }

private:
    ServerContext webContext(const ServerContext &context)
    {
        // Only the copy is changed; the shared context keeps its own session and announcer for the
        // console.
        ServerContext copy = context;
        // The copy points at a member of this object, so the context must not outlive the WebBill.
        copy.session = &m_session;
        // The total is read off the screen in the browser: the counter's speaker, which
        // announces the console's bill, stays quiet for every API read.
        copy.announcer = nullptr;
        return copy;
    }

    // The order of these members matters: the context takes the session's address, the posting is
    // made from the context, and the bill is given both. They are destroyed in reverse, so the
    // bill goes before what it works with.
    ConsoleSession m_session;
    ServerContext m_context;
    std::unique_ptr<InventoryPosting> m_posting;
    Bill m_bill;
};

// The café's name as the console's receipt gives it: the registered organisation.
QString cafeName(const ServerContext &context)
{
    return context.registry
        ? context.registry->fGetstring(ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY,
                                       ServerRegistry::REGISTERED_ORGANIZATION)
        : QString();
}

// A missing amount becomes null and not 0, so the browser can tell "not known" from "nothing to
// pay".
QJsonValue amount(const std::optional<Money> &money)
{
    return money ? QJsonValue(money->toDouble()) : QJsonValue(QJsonValue::Null);
}

// Expects a bill that is already open, and only reads from it.
QJsonObject billJson(Bill &bill)
{
    QJsonArray usage;
    for (const UnpaidUsage &row : bill.usage().rows())
        usage.append(QJsonObject{{QStringLiteral("start"), row.start.toString(Qt::ISODate)},
                                 {QStringLiteral("used_minutes"), row.usedMins},
                                 {QStringLiteral("pause_minutes"), row.pauseMin},
                                 {QStringLiteral("amount"), row.amount.toDouble()}});
    QJsonArray others;
    for (const OtherCharge &charge : bill.charges().rows())
        others.append(QJsonObject{{QStringLiteral("description"), charge.description},
                                  {QStringLiteral("qty"), charge.qty},
                                  {QStringLiteral("unit_price"), charge.unitPrice.toDouble()},
                                  {QStringLiteral("amount"), charge.amount.toDouble()}});
    const std::optional<Money> total = bill.total();
    // Words are made only for a total above zero; a missing, zero or negative one gives an empty
    // text. They spell the total rounded to a whole amount, while the "total" field carries the
    // total as it is.
    const QString words = total && *total > Money()
        ? AmountInWords(WholeAmount(total->roundedWhole().wholePart())).trimmed()
        : QString();
    return QJsonObject{
        {QStringLiteral("pcno"), bill.stationNumber().trimmed()},
        {QStringLiteral("member"), bill.member().trimmed()},
        {QStringLiteral("running"), bill.stationUse() == StationUse::Running},
        {QStringLiteral("usage"), usage},
        {QStringLiteral("others"), others},
        {QStringLiteral("usage_total"), amount(bill.usageTotal())},
        {QStringLiteral("others_total"), amount(bill.othersTotal())},
        {QStringLiteral("advance_payment"), bill.advancePayment().toDouble()},
        {QStringLiteral("running_charge"), amount(bill.runningCharge())},
        {QStringLiteral("rounding"), amount(bill.rounding())},
        {QStringLiteral("total"), amount(total)},
        {QStringLiteral("amount_in_words"), words},
        {QStringLiteral("currency"), currencyLetters()},
    };
}

// Also called by chargeAdded() with the same call, since it needs only the path's station and the
// user.
HttpResponse readBill(const AdminApiServices &services, ChargeDescriptions &descriptions,
                      const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    WebBill web(services, descriptions, call.user);
    web.bill().open(row->id);
    return HttpResponse::json(billJson(web.bill()));
}

// The charge row and its quantity go in together or not at all.
Result<void> addCharge(const QSqlDatabase &cafe, const OtherCharge &charge)
{
    // Every early return below leaves before commit(), so a failure in any step keeps the charge
    // from being stored.
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    QString error;
    std::optional<QList<OtherCharge>> open;
    // add() does not hand back the new row's key, so the station's open charges are read again
    // within the same transaction to find it.
    if (!OtherCharges::add(cafe, charge, &error)
        || !(open = OtherCharges::readOpen(cafe, charge.pcNo, &error)).has_value())
        return Failure{error};
    OtherCharge added = charge;
    // The highest key is taken for the new row's: open rows with keys 4, 7 and 9 give 9. This
    // relies on keys that grow with each insert.
    for (const OtherCharge &row : *open)
        added.key = std::max(added.key, row.key);
    // Without a key above zero the update below would have no row to go to.
    if (added.key <= 0)
        return Failure{QStringLiteral("the new charge was not found")};
    if (!OtherCharges::update(cafe, added, &error))
        return Failure{error};
    if (!transaction.commit())
        return Failure{transaction.error()};
    return {};
}

// Checks the whole input and prices the charge before anything is written; the answer is the bill
// with the new charge in it.
HttpResponse chargeAdded(const AdminApiServices &services, ChargeDescriptions &descriptions,
                         const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    OtherCharge charge;
    charge.description = input.text(QStringLiteral("description"), 50);
    charge.qty = input.number(QStringLiteral("qty"), 0, ChargeEdit::MOST_QUANTITY);
    const double price = input.number(QStringLiteral("unit_price"), 0,
                                      double(ChargeEdit::MOST_UNIT_PRICE));
    // One check covers all three reads above, so none of the values may be used before it.
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const std::optional<Money> unitPrice = Money::fromDouble(price);
    // Priced as the console prices a charge: quantity × unit price, a whole amount.
    const std::optional<Money> amount
        = unitPrice ? ChargeEdit::chargeAmount(charge.qty, *unitPrice) : std::nullopt;
    if (!amount)
        return HttpResponse::error(400, Money::OUT_OF_RANGE_MESSAGE);
    charge.unitPrice = *unitPrice;
    charge.amount = *amount;
    // Station, administrator, member and time come from the station's row, the session and the
    // server's clock, not from the request body.
    charge.pcNo = row->pcNo;
    charge.admin = call.user;
    charge.member = row->member;
    charge.start = toDateSerial(services.context.clock->now());
    const Result<void> added = addCharge(services.context.cafe, charge);
    if (!added)
        return HttpResponse::error(500, QStringLiteral("The charge could not be added: ") + added.error());
    // Logged only once the transaction has been committed, and only where the server keeps a log.
    if (services.context.log)
        services.context.log->LogWindow(OtherCharges::logLine(charge));
    return readBill(services, descriptions, call);
}

// Saves the bill with the cash received. Everything that can refuse it here is checked before
// save(), the first call that is meant to write; save() may still refuse or fail by itself.
HttpResponse saved(const AdminApiServices &services, ChargeDescriptions &descriptions,
                   const ApiCall &call)
{
    const std::optional<PcRow> row = stationNamed(services.context.cafe, call.param(0));
    if (!row)
        return noStation(call.param(0));
    JsonInput input(call.body);
    const double cash = input.number(QStringLiteral("cash_received"), 0, double(ChargeEdit::MOST_UNIT_PRICE));
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    WebBill web(services, descriptions, call.user);
    Bill &bill = web.bill();
    bill.open(row->id);
    // The bill must be open by now, as its view of the station decides this.
    if (bill.stationUse() == StationUse::Running)
        return HttpResponse::error(409, QStringLiteral("The station is still in use: stop it first."));
    // Two decimals with a point, so 12.5 becomes "12.50". change() and save() get the same text,
    // so the check and the save work from the same sum.
    const QString cashText = QString::number(cash, 'f', 2);
    const std::optional<Money> change = bill.change(cashText);
    if (!change)
        return HttpResponse::error(400, Money::OUT_OF_RANGE_MESSAGE);
    // Read before save() and used again in the answer, which thus reports the total as it stood
    // when the cash was checked.
    const std::optional<Money> total = bill.total();
    // Negative change refuses the save only when something is owed; with a missing, zero or
    // negative total the decision is left to save().
    if (total && *total > Money() && *change < Money())
        return HttpResponse::error(409, QStringLiteral("The cash received is short of the total."));
    const SaveResult result = bill.save(cashText);
    switch (result.outcome) {
    case SaveOutcome::Saved:
    // A bill with nothing owed counts as a success too: listeners are told and the change is
    // returned, but the note about saving outside a shift is added only for Saved.
    case SaveOutcome::NothingOwed: {
        // Tells whoever watches the stations that a bill was closed from the browser, so that
        // their view does not go stale.
        Q_EMIT services.stations.stationsChanged();
        QJsonObject answer{{QStringLiteral("change"), amount(result.change)},
                           {QStringLiteral("total"), amount(total)}};
        if (result.outcome == SaveOutcome::Saved
            && ShiftDesk(services.context.cafe, *services.context.clock).savesOutsideShift())
            answer.insert(QStringLiteral("outside_shift"), ShiftDesk::OUTSIDE_SHIFT_MESSAGE);
        if (result.receipt) {
            // The result is const, so the receipt is copied to fill in the café's name before it
            // is turned into JSON.
            Receipt receipt = *result.receipt;
            receipt.cafeName = cafeName(services.context);
            answer.insert(QStringLiteral("receipt"), receiptJson(receipt));
        }
        return HttpResponse::json(answer);
    }
    case SaveOutcome::Refused:
        // The bill's own reason is passed on where it gives one.
        return HttpResponse::error(409, result.message.isEmpty()
                                            ? QStringLiteral("The bill cannot be saved.")
                                            : result.message);
    case SaveOutcome::Failed:
        // Leaves the switch for the 500 below, which also answers any outcome without a case here.
        break;
    }
    return HttpResponse::error(500, QStringLiteral("The bill could not be saved: ") + result.message);
}

} // namespace

// Registers the routes with handlers that keep only the addresses of both arguments, so `services`
// and `descriptions` must live as long as the router can be called.
void addBillRoutes(ApiRouter &router, AdminApiServices &services, ChargeDescriptions &descriptions)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    ChargeDescriptions *d = &descriptions;
    const QString bill = QStringLiteral("/api/v1/stations/{pcno}/bill");
    // The read and the save share one path and are told apart by the method alone.
    router.add("GET", bill, RouteAccess::LoggedIn,
               Sync([s, d](const ApiCall &call) { return readBill(*s, *d, call); }));
    router.add("POST", bill, RouteAccess::LoggedIn,
               Sync([s, d](const ApiCall &call) { return saved(*s, *d, call); }));
    router.add("POST", QStringLiteral("/api/v1/stations/{pcno}/charges"), RouteAccess::LoggedIn,
               Sync([s, d](const ApiCall &call) { return chargeAdded(*s, *d, call); }));
}

} // namespace kuv
