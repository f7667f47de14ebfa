/*
 * Answers the HTTP requests of the café's web administration. answer() turns away addresses that
 * are not allowed, parses the bytes and sends each request either to the static pages or to
 * callApi(). There the route is matched, the session and the rights are checked and the JSON body
 * is read before the handler runs. A login opens a session, whose id travels in a cookie and whose
 * CSRF token travels in the JSON answer. Replies go through a callback because a login is answered
 * only after its password check.
 */
#include "server/web/api/adminapi.h"

#include "common/logtext.h"
#include "server/billing/billingsources.h"
#include "server/billing/chargedescriptions.h"
#include "server/core/activitylog.h"
#include "server/core/hashworkers.h"
#include "server/core/servercontext.h"
#include "server/people/administratorpasswords.h"
#include "server/core/consolerights.h"
#include "server/web/api/adminpages.h"
#include "server/web/api/billapi.h"
#include "server/web/api/httprequest.h"
#include "server/web/api/jsoninput.h"
#include "server/web/api/logapi.h"
#include "server/web/api/membersapi.h"
#include "server/web/api/settingsapi.h"
#include "server/web/api/shiftsapi.h"
#include "server/web/api/wakeapi.h"
#include "server/web/api/zonesapi.h"
#include "server/web/api/stationlistapi.h"
#include "server/web/api/stationsapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

// The pages live in a static library, whose resources are registered by hand; the
// registration must be made outside any namespace.
static void registerAdminPages()
{
    Q_INIT_RESOURCE(adminpages);
}

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcAdmin, "kuv.web.admin")

const QString SESSION_PATH = QStringLiteral("/api/v1/session");

// Methods that need the CSRF token and may carry a JSON body; anything but GET and HEAD counts, so
// an unfamiliar method is held to the stricter rules.
bool changes(const QByteArray &method)
{
    return method != "GET" && method != "HEAD";
}

// HttpOnly keeps the id from the page's scripts, and SameSite=Strict keeps browsers from sending
// it with requests made by other sites. Max-Age=0 makes the browser drop the cookie at once. The
// ending cookie must have the same name and path as the first, or the browser would keep the old
// one.
QByteArray sessionCookie(const QByteArray &id, bool ending)
{
    return AdminApi::COOKIE + '=' + id + "; HttpOnly; SameSite=Strict; Path=/"
           + (ending ? QByteArray("; Max-Age=0") : QByteArray());
}

} // namespace

AdminApi::AdminApi(const AdminApiServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_sessions(*services.context.clock)
    , m_failures(*services.context.clock)
    , m_descriptions(makeChargeDescriptions(m_services.context, this))
{
    // Must come before the first page is served, since the pages are read from these resources.
    registerAdminPages();
    addSessionRoutes();
    addStationRoutes(m_router, m_services, *this);
    addStationListRoutes(m_router, m_services);
    // The billing and settings routes share one set of charge descriptions, made in the
    // initialiser list and so ready here.
    addBillRoutes(m_router, m_services, *m_descriptions);
    addMemberRoutes(m_router, m_services, *this);
    addSettingsRoutes(m_router, m_services, *m_descriptions);
    addLogAndReportRoutes(m_router, m_services, *this);
    addShiftRoutes(m_router, m_services, *this);
    addWakeRoutes(m_router, m_services);
    addZoneRoutes(m_router, m_services, *this);
}

// The slash is part of the test so that a longer name that merely begins with the page prefix is
// not claimed.
bool AdminApi::serves(const QString &path)
{
    return path == AdminPages::PREFIX || path.startsWith(AdminPages::PREFIX + QLatin1Char('/'))
           || path.startsWith(API_PREFIX);
}

void AdminApi::addSessionRoutes()
{
    // Open to anyone, because a caller who logs in has no session yet; that also frees this POST
    // from the CSRF check.
    m_router.add("POST", SESSION_PATH, RouteAccess::Anyone,
                 ApiRouter::Handler([this](const ApiCall &call, const HttpReply &reply) { logIn(call, reply); }));
    m_router.add("GET", SESSION_PATH, RouteAccess::LoggedIn,
                 ApiRouter::SyncHandler([this](const ApiCall &call) { return sessionOf(call); }));
    m_router.add("DELETE", SESSION_PATH, RouteAccess::LoggedIn,
                 ApiRouter::SyncHandler([this](const ApiCall &call) { return loggedOut(call); }));
}

void AdminApi::answer(const QByteArray &bytes, const QString &address, bool allowed,
                      const HttpReply &reply)
{
    // Tested before the bytes are parsed, so a refused address learns nothing about its request.
    if (!allowed)
        return reply(HttpResponse::error(403, QStringLiteral("This address may not use the café's web administration.")));
    const std::optional<HttpRequest> request = HttpRequest::parse(bytes);
    if (!request)
        return reply(HttpResponse::error(400, QStringLiteral("The request could not be read.")));
    if (!request->path.startsWith(API_PREFIX)) {
        if (request->method != "GET")
            return reply(HttpResponse::error(405, QStringLiteral("Pages are only read.")));
        return reply(AdminPages::serve(request->path));
    }
    callApi(*request, address, reply);
}

// Gives the answer that turns a request away, or nothing when it may go on. The session is looked
// at first, as the two later tests read from it; null means that none is live.
std::optional<HttpResponse> AdminApi::refusal(const ApiRouter::Route &route, const HttpRequest &request,
                                              const ApiSessions::Session *session) const
{
    if (route.access == RouteAccess::Anyone)
        return std::nullopt;
    if (!session)
        return HttpResponse::error(401, QStringLiteral("Log in first: there is no live session."));
    if (route.access == RouteAccess::Chief && !ConsoleRights::isChiefAdministrator(session->user))
        return HttpResponse::error(403, QStringLiteral("Only the chief administrator may do this."));
    // Another site can make a browser send a request but cannot read the token from our JSON, so a
    // matching header shows that the request comes from our own page. Reads are exempt, which
    // holds only while GET handlers change nothing.
    if (changes(request.method) && request.header("x-csrf-token") != session->csrf)
        return HttpResponse::error(403, QStringLiteral("The request lacks this session's X-CSRF-Token."));
    return std::nullopt;
}

void AdminApi::callApi(const HttpRequest &request, const QString &address, const HttpReply &reply)
{
    const ApiRouter::Match match = m_router.match(request.method, request.encodedPath);
    // A path known under another method gives 405, an unknown one 404. This comes before the
    // session check, so both are told even without a login.
    if (!match.route)
        return reply(match.otherMethod
                         ? HttpResponse::error(405, QStringLiteral("The path does not take this method."))
                         : HttpResponse::error(404, QStringLiteral("There is no such path.")));
    const QByteArray sessionId = request.cookie(COOKIE);
    // Null for a missing, unknown or ended session; that is no error yet, since the route may be
    // open to anyone.
    const ApiSessions::Session *session = m_sessions.resume(sessionId);
    if (const std::optional<HttpResponse> refused = refusal(*match.route, request, session))
        return reply(*refused);
    QJsonObject body;
    // An empty body is allowed and reaches the handler as an empty object, so a handler must check
    // for the fields it needs. A body sent with GET is ignored.
    if (changes(request.method) && !request.body.isEmpty()) {
        // A form of another site can post text but not JSON; the type tells them apart.
        if (!request.header("content-type").startsWith("application/json"))
            return reply(HttpResponse::error(415, QStringLiteral("Send the body as application/json.")));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        // Valid JSON is not enough: an array such as [1, 2] is refused too, because handlers look
        // fields up by name.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return reply(HttpResponse::error(400, QStringLiteral("The body is not a JSON object.")));
        body = document.object();
    }
    // On a route open to anyone there may be no session; user and session id are then empty.
    const ApiCall call{request, match.params, body, session ? session->user : QString(), address,
                       session ? sessionId : QByteArray()};
    match.route->handler(call, reply);
}

// Checks the input, logs the attempt and reads the administrators here, then leaves the password
// check to HashWorkers. The reply is sent from passwordChecked() once the verdict is in.
void AdminApi::logIn(const ApiCall &call, const HttpReply &reply)
{
    JsonInput input(call.body);
    const QString user = input.text(QStringLiteral("user"), 50);
    const QString password = input.text(QStringLiteral("password"), 200);
    if (!input.ok())
        return reply(HttpResponse::error(400, input.error()));
    // Logged before the password is checked, so failed attempts show up as well. The name comes
    // from outside and goes through logText() first.
    m_services.context.log->LogWindow(QStringLiteral("Web access : ") + logText(user)
                                      + QStringLiteral(" / IP : ") + call.address);
    const Result<QList<AdministratorRow>> administrators =
        AdministratorPasswords::readEveryone(m_services.context.cafe);
    if (!administrators)
        return reply(HttpResponse::error(500, QStringLiteral("The administrators could not be read.")));
    // Copied so that the callback below does not depend on the call.
    const QString address = call.address;
    // Old clear-text passwords are hashed at their first login, as at the console.
    HashWorkers::run<AdministratorPasswords::PasswordVerdict>(
        this,
        [rows = *administrators, user, password] {
            // Works on captured copies alone and touches neither this object nor the database,
            // which the callback uses instead.
            return AdministratorPasswords::checkPassword(rows, user, password);
        },
        [this, user, address, reply](const AdministratorPasswords::PasswordVerdict &verdict) {
            // Failing to store the new hash is only logged: the verdict stands and the login goes
            // on.
            if (const Result<void> stored = AdministratorPasswords::storeHashOf(m_services.context.cafe, verdict);
                !stored)
                qCWarning(lcAdmin) << "clear-text password left unhashed:" << stored.error();
            passwordChecked(user, address, verdict.matched, reply);
        });
}

// The server's shared budget when the context has one, so that wrong passwords counted elsewhere
// weigh here too; otherwise this object's own.
FailureBudget &AdminApi::failureBudget()
{
    return m_services.context.failures ? *m_services.context.failures : m_failures;
}

void AdminApi::passwordChecked(const QString &user, const QString &address, bool matched,
                               const HttpReply &reply)
{
    if (matched)
        return reply(loggedIn(user.trimmed()));
    // One answer for an unknown name and a wrong password, so that it does not tell which names
    // exist.
    const HttpResponse refused = HttpResponse::error(401, QStringLiteral("Wrong user name or password."));
    // The failure is counted under keys made from both the address and the name; the result is how
    // long to hold the answer, zero or less meaning not at all.
    const int holdMs = failureBudget().fail(FailureBudget::keysFor(address, user));
    if (holdMs <= 0)
        return reply(refused);
    qCWarning(lcAdmin).noquote() << "wrong web password for" << logText(user) << "from" << address
                                 << "- answer held" << holdMs << "ms";
    m_services.context.log->LogWindow(QStringLiteral("Repeated wrong web passwords from ") + address);
    // The timer delays this one answer without stopping the thread, so other requests are served
    // meanwhile. With this object as its context, it does not fire once the object is gone.
    QTimer::singleShot(holdMs, this, [reply, refused] { reply(refused); });
}

HttpResponse AdminApi::loggedIn(const QString &user)
{
    // The session must be open before the answer is built, because its token is read back from it
    // just below.
    const QByteArray id = m_sessions.open(user);
    HttpResponse response = HttpResponse::json(QJsonObject{
        {QStringLiteral("user"), user},
        {QStringLiteral("csrf"), QString::fromLatin1(m_sessions.resume(id)->csrf)},
        {QStringLiteral("chief"), ConsoleRights::isChiefAdministrator(user)},
    });
    response.headers.append({QByteArrayLiteral("Set-Cookie"), sessionCookie(id, false)});
    return response;
}

// Lets a page that was reloaded get its user and CSRF token back, since the cookie itself is
// hidden from scripts.
HttpResponse AdminApi::sessionOf(const ApiCall &call)
{
    const ApiSessions::Session *session = m_sessions.resume(call.sessionId);
    return HttpResponse::json(QJsonObject{
        {QStringLiteral("user"), call.user},
        {QStringLiteral("csrf"), session ? QString::fromLatin1(session->csrf) : QString()},
        {QStringLiteral("chief"), ConsoleRights::isChiefAdministrator(call.user)},
    });
}

// Closes the session on the server as well as clearing the cookie, so a kept copy of the id no
// longer works.
HttpResponse AdminApi::loggedOut(const ApiCall &call)
{
    m_sessions.close(call.sessionId);
    HttpResponse response = HttpResponse::json(QJsonObject{{QStringLiteral("user"), call.user}});
    response.headers.append({QByteArrayLiteral("Set-Cookie"), sessionCookie(QByteArray(), true)});
    return response;
}

} // namespace kuv
