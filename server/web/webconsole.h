#pragma once

#include "server/people/administratorpasswords.h"
#include "server/people/failurebudget.h"
#include "server/web/webpage.h"
#include "server/web/webrequestassembler.h"
#include "server/web/websessions.h"
#include "server/web/webstationpage.h"
#include "server/web/webusagereport.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

class AdminApi;
class Server;
class WebCertificate;
class StationOperations;
class WebForm;
struct ServerContext;

// The web console: answers every request on the web listener `WEB`. A request is put
// together from its pieces, checked against the allowed browsers (ALLOWEDHOSTS of var.ini),
// logged in by password or session token, and answered with one page, after which the
// connection is closed. Every connection is closed REQUEST_TIMEOUT_MS after it was accepted,
// answered or not.
//
// A password is checked on a worker, off the event loop; the page follows once the verdict
// is back, unless the browser has gone meanwhile. Wrong passwords count against the
// browser's address and the user name typed: past their failure budget, the login page that
// answers them is held back.
class WebConsole : public QObject
{
    Q_OBJECT
public:
    static constexpr int REQUEST_TIMEOUT_MS = 30000;
    static constexpr qsizetype SEND_BYTES = 64 * 1024;

    WebConsole(Server &web, ServerContext &context, StationOperations &operations,
               QObject *parent = nullptr);

    void setRequestTimeout(int milliseconds);
    WebStationPage &stationPage() { return m_stationPage; }
    // The café's one budget, or this door's own where there is none.
    FailureBudget &failureBudget();
    // The administration pages and API, which answer under their own paths on this listener.
    void setAdminApi(AdminApi *admin) { m_admin = admin; }
    // From now on browsers are answered over HTTPS with `certificate`; a plain request is
    // sent there (see WebTransport).
    void setCertificate(const WebCertificate &certificate);

private:
    struct Login {
        WebPage page = WebPage::Error;
        QString user;
        QString token;
    };

    void dataArrival(qint16 index, const QByteArray &data, const QString &remoteIp);
    void forget(qint16 index);
    void answer(qint16 index, const QByteArray &request, const QString &address);
    // Answers what the connection itself decides (a Host header of another name, a plain
    // request where HTTPS is spoken); false when the request is the console's to answer.
    bool answeredByTransport(qint16 index, const QByteArray &request);
    void sendAndClose(qint16 index, const QByteArray &response);
    // What goes out on the connection: marked for TLS where the connection speaks it.
    QByteArray forConnection(qint16 index, const QByteArray &response) const;
    bool allowedHost(const QString &address) const;
    void refuseHost(const QString &address);
    void answerAdmin(qint16 index, const QByteArray &request, const QString &address);
    void checkPassword(qint16 index, const WebForm &form, Login login, const QString &password,
                       const QString &address);
    void passwordChecked(qint16 index, quint64 serial, const WebForm &form, Login login,
                         const QString &address, bool matched);
    // The page the logged-in user's button asks for.
    static WebPage chosenPage(const WebForm &form);
    void respond(qint16 index, const Login &login, const WebForm &form, const QString &address);
    // The usage report is read by a report job; its page follows when the job is done,
    // unless the browser has gone meanwhile.
    void respondWithReport(qint16 index, const WebUsageReport::Choice &choice);
    void sendPage(qint16 index, const QStringList &pieces);
    QStringList body(const Login &login, const WebForm &form, const QString &address);

    Server &m_web;
    ServerContext &m_context;
    WebRequestAssembler m_assembler;
    WebSessions m_sessions;
    WebStationPage m_stationPage;
    WebUsageReport m_report;
    FailureBudget m_failures;
    AdminApi *m_admin = nullptr;
    // The certificate browsers are told to trust (PEM); empty while HTTPS is not spoken.
    QByteArray m_authorityPem;
    // The open connections, each with a serial that tells it from a later one under the same
    // index; those whose request is being answered read nothing more.
    QHash<qint16, quint64> m_open;
    QSet<qint16> m_answering;
    quint64 m_lastSerial = 0;
};

} // namespace kuv
