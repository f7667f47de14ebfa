/*
 * Answers the web API's requests about shifts and turns shifts and their accounts into JSON or PDF
 * reports. addShiftRoutes binds each path to a plain function that works from the shared services
 * and keeps nothing between calls. A path with an id goes through namedShift and one with a day
 * through dayOf; both give either the data or the finished refusal, which the handler passes on.
 * JSON is built at once, while a PDF's accounts are read first and laid out by a worker that
 * replies later.
 */
#include "server/web/api/shiftsapi.h"

#include "server/core/servercontext.h"
#include "server/shifts/shiftdesk.h"
#include "server/shifts/shiftreport.h"
#include "server/shifts/shifttable.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/workerpdf.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kuv {

namespace {

// Bounds the opening float and the cash counted from above; zero bounds them from below.
constexpr double MOST_CASH = 1e9;
const QString SHIFTS_PATH = QStringLiteral("/api/v1/shifts");

// An invalid time goes out as null; formatting it would give an empty string instead.
QJsonValue moment(const QDateTime &when)
{
    return when.isValid() ? QJsonValue(when.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// Null means there is no amount, which differs from zero: a drawer counted as empty gives 0, one
// not counted gives null.
QJsonValue amount(const std::optional<Money> &money)
{
    return money ? QJsonValue(money->toDouble()) : QJsonValue(QJsonValue::Null);
}

QJsonObject shiftJson(const Shift &shift)
{
    return {{QStringLiteral("id"), shift.id},
            {QStringLiteral("admin"), shift.admin},
            {QStringLiteral("open"), shift.isOpen()},
            {QStringLiteral("opened"), moment(shift.opened)},
            {QStringLiteral("closed"), moment(shift.closed)},
            {QStringLiteral("closed_by"), shift.closedBy},
            {QStringLiteral("opening_float"), shift.openingFloat.toDouble()},
            {QStringLiteral("counted"), amount(shift.counted)}};
}

QJsonObject figuresJson(const ShiftAccount &account)
{
    const ShiftFigures &f = account.figures;
    return {{QStringLiteral("bills"), f.bills},
            {QStringLiteral("bills_total"), f.billsTotal.toDouble()},
            {QStringLiteral("ticket_sales"), f.ticketSales},
            {QStringLiteral("tickets_total"), f.ticketsTotal.toDouble()},
            {QStringLiteral("other_charges"), f.otherCharges},
            {QStringLiteral("other_charges_total"), f.otherChargesTotal.toDouble()},
            {QStringLiteral("cash_taken"), f.cashTaken.toDouble()},
            {QStringLiteral("change_given"), f.changeGiven.toDouble()},
            {QStringLiteral("balance_owed"), f.balanceOwed.toDouble()},
            {QStringLiteral("expected"), f.expected.toDouble()},
            {QStringLiteral("difference"), amount(account.difference())},
            {QStringLiteral("carried_in"), f.carriedIn}};
}

// Keeps the keys of shiftJson at the top level and adds the figures, cash entries and charges
// beside them, so a report can be read like a list entry.
QJsonObject accountJson(const ShiftAccount &account)
{
    QJsonArray cash;
    for (const ShiftCashEntry &entry : account.cash)
        cash.append(QJsonObject{{QStringLiteral("pcno"), entry.pcNo},
                                {QStringLiteral("start"), moment(entry.start)},
                                {QStringLiteral("admin"), entry.admin},
                                {QStringLiteral("total"), entry.total.toDouble()},
                                {QStringLiteral("cash_received"), entry.received.toDouble()},
                                {QStringLiteral("change"), entry.change.toDouble()},
                                {QStringLiteral("ticket"), entry.isTicketSale()}});
    QJsonArray charges;
    for (const ShiftCharge &charge : account.charges)
        charges.append(QJsonObject{{QStringLiteral("pcno"), charge.pcNo},
                                   {QStringLiteral("admin"), charge.admin},
                                   {QStringLiteral("description"), charge.description},
                                   {QStringLiteral("amount"), charge.amount.toDouble()}});
    QJsonObject json = shiftJson(account.shift);
    json.insert(QStringLiteral("figures"), figuresJson(account));
    json.insert(QStringLiteral("cash"), cash);
    json.insert(QStringLiteral("charges"), charges);
    return json;
}

// Each request gets a new desk. The clock is dereferenced, so the context must have one before a
// shift route is called; the log is passed on as a pointer.
ShiftDesk deskOf(const AdminApiServices &services)
{
    return ShiftDesk(services.context.cafe, *services.context.clock, services.context.log);
}

HttpResponse failed(const QString &why)
{
    return HttpResponse::error(500, QStringLiteral("The shifts could not be read: ") + why);
}

// The shift a path names, when the user may see it; otherwise the answer that refuses.
std::variant<Shift, HttpResponse> namedShift(const AdminApiServices &services, const ApiCall &call)
{
    // An id that is no whole number, such as "abc", is not looked up: it counts as a read that
    // found nothing and ends in the 404 of an unknown id.
    bool number = false;
    const qint64 id = call.param(0).toLongLong(&number);
    const Result<std::optional<Shift>> found = number ? ShiftTable::read(services.context.cafe, id)
                                                      : Result<std::optional<Shift>>(std::nullopt);
    // The Result tells whether the read worked, the optional inside it whether a shift was found;
    // only after both is there a shift that maySee can judge.
    if (!found)
        return failed(found.error());
    if (!*found)
        return HttpResponse::error(404, QStringLiteral("There is no such shift."));
    if (!ShiftDesk::maySee(call.user, **found))
        return HttpResponse::error(403, QStringLiteral("This shift is another administrator's."));
    return **found;
}

// Gives nothing in two cases: the input refused the field, or the number was read but Money
// refused it. Callers tell them apart by input.ok(), still true in the second case, and choose
// their message by it.
std::optional<Money> moneyField(JsonInput &input, const QString &name)
{
    const double value = input.number(name, 0, MOST_CASH);
    return input.ok() ? Money::fromDouble(value) : std::nullopt;
}

// A shift's accounts are read here, where the rights are checked; the report is laid out on
// a report worker.
void replyWithPdfOf(const QList<ShiftAccount> &accounts, const QString &title, QObject &owner,
                    const HttpReply &reply)
{
    // The job holds copies of the accounts and the title, because the caller's variables may be
    // gone when a worker runs it. The database it is offered stays unused, as everything was read
    // beforehand.
    replyWithWorkerPdf(
        std::nullopt, [accounts, title](const QSqlDatabase &) { return Result<ReportContent>(shiftReport(accounts, title)); },
        QStringLiteral("GET shift report - ") + title, owner, reply);
}

HttpResponse listed(const AdminApiServices &services, const ApiCall &call)
{
    const QString dayText = call.request.query.queryItemValue(QStringLiteral("date"));
    const QDate day = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
    // An absent date also gives an invalid day, but that one is passed on to the desk. Only a text
    // that does not parse is refused: date=2024-02-30 is answered 400.
    if (!dayText.isEmpty() && !day.isValid())
        return HttpResponse::error(400, QStringLiteral("\"date\" must be a day as YYYY-MM-DD."));
    const Result<QList<Shift>> shifts = deskOf(services).list(call.user, day);
    if (!shifts)
        return failed(shifts.error());
    QJsonArray list;
    for (const Shift &shift : *shifts)
        list.append(shiftJson(shift));
    return HttpResponse::json(list);
}

HttpResponse opened(const AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const std::optional<Money> openingFloat = moneyField(input, QStringLiteral("opening_float"));
    if (!openingFloat)
        return HttpResponse::error(400, input.ok() ? Money::OUT_OF_RANGE_MESSAGE : input.error());
    // A refusal by the desk is answered 409 with the desk's own text, which keeps it apart from
    // the 400 for a malformed amount.
    const Result<Shift> shift = deskOf(services).open(call.user, *openingFloat);
    if (!shift)
        return HttpResponse::error(409, shift.error());
    return HttpResponse::json(shiftJson(*shift), 201);
}

HttpResponse current(const AdminApiServices &services, const ApiCall &call)
{
    const ShiftDesk desk = deskOf(services);
    const Result<std::optional<Shift>> open = desk.current();
    if (!open)
        return failed(open.error());
    if (!*open)
        return HttpResponse::json(QJsonObject{{QStringLiteral("open"), false}});
    // Unlike namedShift this does not refuse: the user still learns that a shift is open, whose it
    // is and its float, but gets no figures, cash entries or charges.
    if (!ShiftDesk::maySee(call.user, **open))
        return HttpResponse::json(shiftJson(**open));
    const Result<ShiftAccount> account = ShiftTable::account(services.context.cafe, **open);
    if (!account)
        return failed(account.error());
    return HttpResponse::json(accountJson(*account));
}

HttpResponse closed(const AdminApiServices &services, const ApiCall &call)
{
    const auto shift = namedShift(services, call);
    if (const auto *refusal = std::get_if<HttpResponse>(&shift))
        return *refusal;
    JsonInput input(call.body);
    const std::optional<Money> counted = moneyField(input, QStringLiteral("counted"));
    if (!counted)
        return HttpResponse::error(400, input.ok() ? Money::OUT_OF_RANGE_MESSAGE : input.error());
    // Tested before the desk is asked, because whatever close() fails with is answered as 500; a
    // shift that is already closed is the client's conflict, not a fault of the server.
    if (!std::get<Shift>(shift).isOpen())
        return HttpResponse::error(409, QStringLiteral("The shift is closed already."));
    const Result<ShiftAccount> account = deskOf(services).close(call.user, std::get<Shift>(shift).id, *counted);
    if (!account)
        return failed(account.error());
    return HttpResponse::json(accountJson(*account));
}

// Common to the JSON and the PDF report of one shift, so both refuse the same requests with the
// same answers.
std::variant<ShiftAccount, HttpResponse> accountOf(const AdminApiServices &services, const ApiCall &call)
{
    const auto shift = namedShift(services, call);
    if (const auto *refusal = std::get_if<HttpResponse>(&shift))
        return *refusal;
    Result<ShiftAccount> account = ShiftTable::account(services.context.cafe, std::get<Shift>(shift));
    if (!account)
        return failed(account.error());
    return *account;
}

HttpResponse report(const AdminApiServices &services, const ApiCall &call)
{
    const auto account = accountOf(services, call);
    if (const auto *refusal = std::get_if<HttpResponse>(&account))
        return *refusal;
    return HttpResponse::json(accountJson(std::get<ShiftAccount>(account)));
}

void reportPdf(const AdminApiServices &services, QObject &owner, const ApiCall &call, const HttpReply &reply)
{
    const auto account = accountOf(services, call);
    // A refusal is sent through reply at once; otherwise reply is handed on with the PDF job, so
    // this function never uses it twice.
    if (const auto *refusal = std::get_if<HttpResponse>(&account))
        return reply(*refusal);
    const ShiftAccount &one = std::get<ShiftAccount>(account);
    replyWithPdfOf({one}, shiftReportTitle(one.shift), owner, reply);
}

// Also sets *day, which the callers need for the date field or the title; it is a valid day
// whenever accounts are returned.
std::variant<QList<ShiftAccount>, HttpResponse> dayOf(const AdminApiServices &services,
                                                      const ApiCall &call, QDate *day)
{
    *day = QDate::fromString(call.param(0), QStringLiteral("yyyy-MM-dd"));
    // The day is part of the path here, so a bad one is 404, where the list's query value gives
    // 400.
    if (!day->isValid())
        return HttpResponse::error(404, QStringLiteral("The day must be written YYYY-MM-DD."));
    // No maySee call follows: the user goes to the desk together with the day, and the desk
    // settles which accounts come back.
    Result<QList<ShiftAccount>> accounts = deskOf(services).dayAccounts(call.user, *day);
    if (!accounts)
        return failed(accounts.error());
    return *accounts;
}

HttpResponse dayReport(const AdminApiServices &services, const ApiCall &call)
{
    QDate day;
    const auto accounts = dayOf(services, call, &day);
    if (const auto *refusal = std::get_if<HttpResponse>(&accounts))
        return *refusal;
    // A day without accounts gives an empty array and status 200, not an error.
    QJsonArray shifts;
    for (const ShiftAccount &account : std::get<QList<ShiftAccount>>(accounts))
        shifts.append(accountJson(account));
    return HttpResponse::json(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                          {QStringLiteral("shifts"), shifts}});
}

void dayReportPdf(const AdminApiServices &services, QObject &owner, const ApiCall &call, const HttpReply &reply)
{
    QDate day;
    const auto accounts = dayOf(services, call, &day);
    if (const auto *refusal = std::get_if<HttpResponse>(&accounts))
        return reply(*refusal);
    replyWithPdfOf(std::get<QList<ShiftAccount>>(accounts), dayShiftReportTitle(day), owner, reply);
}

} // namespace

void addShiftRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner)
{
    using Sync = ApiRouter::SyncHandler;
    // The routes keep this pointer, and the one to owner below, so both objects must live as long
    // as the routes can be called.
    AdminApiServices *s = &services;
    const auto route = [&router, s](const char *method, const QString &pattern,
                                    HttpResponse (*handler)(const AdminApiServices &, const ApiCall &)) {
        // Being logged in is all that is asked here; who may see which shift is settled behind the
        // handlers.
        router.add(method, pattern, RouteAccess::LoggedIn,
                   Sync([s, handler](const ApiCall &call) { return handler(*s, call); }));
    };
    QObject *o = &owner;
    // For handlers that may answer later: they are given the reply function to call instead of
    // returning a response.
    const auto routeToWorker = [&router, s, o](const QString &pattern,
                                               void (*handler)(const AdminApiServices &, QObject &, const ApiCall &,
                                                               const HttpReply &)) {
        router.add("GET", pattern, RouteAccess::LoggedIn,
                   ApiRouter::Handler([s, o, handler](const ApiCall &call, const HttpReply &reply) {
                       handler(*s, *o, call, reply);
                   }));
    };
    route("GET", SHIFTS_PATH, listed);
    route("POST", SHIFTS_PATH, opened);
    // Named before {id}, which would take them.
    route("GET", SHIFTS_PATH + QStringLiteral("/current"), current);
    route("GET", SHIFTS_PATH + QStringLiteral("/days/{date}"), dayReport);
    routeToWorker(SHIFTS_PATH + QStringLiteral("/days/{date}/report.pdf"), dayReportPdf);
    route("GET", SHIFTS_PATH + QStringLiteral("/{id}"), report);
    route("POST", SHIFTS_PATH + QStringLiteral("/{id}/close"), closed);
    routeToWorker(SHIFTS_PATH + QStringLiteral("/{id}/report.pdf"), reportPdf);
}

} // namespace kuv
