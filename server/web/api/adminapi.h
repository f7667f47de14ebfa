#pragma once

#include "server/people/failurebudget.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/apisessions.h"
#include "server/web/api/httpresponse.h"

#include <QObject>
#include <QString>

namespace kuv {

class ChargeDescriptions;
struct HttpRequest;

// The administration in the browser, on the web console's listener: the pages under
// /admin/ and the JSON API under /api/v1/. A request is refused unless its address is
// allowed; an API route needs a live session (the cookie kuv_session) unless it is the login,
// the chief administrator's rights where the console asks for them, and for every change the
// session's X-CSRF-Token header. Passwords are checked on the hash workers; wrong ones count
// against the address and the user name, and past their failure budget the refusal is held.
class AdminApi : public QObject
{
    Q_OBJECT
public:
    static inline const QString API_PREFIX = QStringLiteral("/api/v1/");
    static inline const QByteArray COOKIE = QByteArrayLiteral("kuv_session");

    AdminApi(const AdminApiServices &services, QObject *parent = nullptr);

    // Whether the path is the administration's (else the original web console's).
    static bool serves(const QString &path);

    // Answers one whole request from `address`; `allowed` tells whether ALLOWEDHOSTS lets
    // the address in. `reply` gets the answer once, perhaps later.
    void answer(const QByteArray &request, const QString &address, bool allowed,
                const HttpReply &reply);

    const ApiRouter &router() const { return m_router; }
    // The café's one budget, or this door's own where there is none.
    FailureBudget &failureBudget();

private:
    void addSessionRoutes();
    void callApi(const HttpRequest &request, const QString &address, const HttpReply &reply);
    std::optional<HttpResponse> refusal(const ApiRouter::Route &route, const HttpRequest &request,
                                        const ApiSessions::Session *session) const;
    void logIn(const ApiCall &call, const HttpReply &reply);
    void passwordChecked(const QString &user, const QString &address, bool matched,
                         const HttpReply &reply);
    HttpResponse loggedIn(const QString &user);
    HttpResponse loggedOut(const ApiCall &call);
    HttpResponse sessionOf(const ApiCall &call);

    AdminApiServices m_services;
    ApiRouter m_router;
    ApiSessions m_sessions;
    FailureBudget m_failures;
    ChargeDescriptions *m_descriptions = nullptr;
};

} // namespace kuv
