/*
 * Takes each connection of the web listener through one request and one answer. dataArrival()
 * gathers the request, answer() chooses between the transport's reply, the administration and a
 * console page, and sendPage() or sendAndClose() sends the result and closes. Password checks,
 * reports and held login pages finish later, so they remember the connection's serial from m_open
 * and compare it before they send. The connection index is the key to m_open, m_answering and the
 * assembler, which forget() clears together.
 */
#include "server/web/webconsole.h"

#include "common/clock.h"
#include "common/getvarini.h"
#include "common/logtext.h"
#include "common/passwordhash.h"
#include "server/comms/server/server.h"
#include "server/core/activitylog.h"
#include "server/core/hashworkers.h"
#include "server/core/servercontext.h"
#include "server/core/webcertificate.h"
#include "server/people/administratorpasswords.h"
#include "server/reports/reportjob.h"
#include "server/web/api/adminapi.h"
#include "server/web/api/httprequest.h"
#include "server/web/webform.h"
#include "server/web/webhostnames.h"
#include "server/web/webpageframe.h"
#include "server/web/webtransport.h"

#include <QLoggingCategory>
#include <QTimer>

#include <memory>
#include <utility>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcWeb, "kuv.web")

const QString ALLOWED_HOSTS = QStringLiteral("ALLOWEDHOSTS");

} // namespace

WebConsole::WebConsole(Server &web, ServerContext &context, StationOperations &operations,
                       QObject *parent)
    : QObject(parent)
    , m_web(web)
    , m_context(context)
    , m_sessions(*context.clock)
    , m_stationPage(context, operations)
    , m_report(context)
    , m_failures(*context.clock)
{
    m_web.setReadLimit(WebRequestAssembler::MAX_BYTES);
    // Checked at accept too: browsers not allowed have their few slots, apart from the others.
    m_web.setStrangers([this](const QHostAddress &peer) { return !allowedHost(peer.toString()); });
    setRequestTimeout(REQUEST_TIMEOUT_MS);
    connect(&m_web, &Server::SocketOpened, this, [this](qint16 index) {
        // Whatever an earlier connection left under this index is cleared before the new serial is
        // given. Serials start at 1, while a missing index reads as 0, so a closed connection
        // can't match an earlier serial.
        forget(index);
        m_open.insert(index, ++m_lastSerial);
    });
    connect(&m_web, &Server::DataArrival, this,
            [this](qint16 index, const QByteArray &data, qint32, const QString &remoteIp,
                   const QString &) { dataArrival(index, data, remoteIp); });
    connect(&m_web, &Server::SocketClosed, this, [this](qint16 index) { forget(index); });
    connect(&m_web, &Server::ServerStopped, this, [this] {
        // With m_open empty, callbacks still under way find no matching serial and send nothing.
        m_open.clear();
        m_answering.clear();
    });
}

FailureBudget &WebConsole::failureBudget()
{
    return m_context.failures ? *m_context.failures : m_failures;
}

void WebConsole::setRequestTimeout(int milliseconds)
{
    // The time runs from the accept, so a password check, a held login page and a report all spend
    // from the same allowance.
    m_web.setDeadline(milliseconds, Server::DeadlineStart::Accept);
}

void WebConsole::setCertificate(const WebCertificate &certificate)
{
    // Keeping the authority's PEM text is also what makes answeredByTransport() offer it for
    // download.
    m_web.setTls(certificate.serverConfiguration());
    m_authorityPem = certificate.authority().toPem();
}

void WebConsole::dataArrival(qint16 index, const QByteArray &data, const QString &remoteIp)
{
    // One page per connection: what follows a request being answered is not read.
    if (m_answering.contains(index))
        return;
    switch (m_assembler.add(index, data)) {
    case WebRequestAssembler::Assembly::Incomplete:
        return;
    case WebRequestAssembler::Assembly::TooLarge:
        // An oversized request is dropped and its connection closed without a page.
        forget(index);
        m_web.CloseSocket(index);
        return;
    case WebRequestAssembler::Assembly::Complete:
        break;
    }
    const QByteArray request = m_assembler.take(index);
    m_assembler.forget(index);
    // The mark must be set before answer(), which may send the page and call forget() before it
    // returns. Set afterwards, it would stay behind for a connection already closed.
    m_answering.insert(index);
    m_web.markAnswering(index);
    answer(index, request, remoteIp.trimmed());
}

void WebConsole::forget(qint16 index)
{
    m_assembler.forget(index);
    m_open.remove(index);
    m_answering.remove(index);
}

bool WebConsole::allowedHost(const QString &address) const
{
    // Without var.ini no address is allowed.
    return m_context.varIni && m_context.varIni->FindValue(ALLOWED_HOSTS, address, QStringLiteral(","));
}

void WebConsole::refuseHost(const QString &address)
{
    m_context.log->LogWindow(QStringLiteral("Web access from :  / IP : ") + address
                             + QStringLiteral(" is not allowed"));
}

bool WebConsole::answeredByTransport(qint16 index, const QByteArray &request)
{
    // The Host check comes first because the redirect at the end is built from that header, and by
    // then it can only name this server.
    const std::optional<HttpRequest> parsed = HttpRequest::parse(request);
    // A request without Host (HTTP/1.0) names no other site; one with it must name this one.
    const QByteArray host = parsed ? parsed->header("host") : QByteArray();
    if (!host.isEmpty()
        && !WebHostNames(m_context.varIni, QHostAddress(m_web.ServerIP())).names(host)) {
        qCWarning(lcWeb).noquote() << "web request for" << logText(QString::fromLatin1(host))
                                   << "refused: not a name of this server";
        sendAndClose(index, WebTransport::misdirected());
        return true;
    }
    const QString path = HttpRequest::pathOf(request);
    // This comes before the TLS check, so a browser can fetch the authority over plain HTTP while
    // it doesn't trust the certificate yet.
    if (!m_authorityPem.isEmpty() && path == WebTransport::AUTHORITY_PATH) {
        sendAndClose(index, WebTransport::authorityFile(m_authorityPem));
        return true;
    }
    if (!m_web.offersTls() || m_web.isEncrypted(index))
        return false;
    // Plain requests pass only when the setting is "1", and even then not for the administration's
    // paths, which are still redirected.
    const bool plainAllowed = m_context.varIni
                              && m_context.varIni->GetValue(WebTransport::PLAIN_STATION_PAGE).trimmed()
                                     == QLatin1String("1");
    if (plainAllowed && !AdminApi::serves(path))
        return false;
    const QByteArray firstLine = request.left(request.indexOf('\n'));
    // The second word of the request line: "GET /a?b=1 HTTP/1.1" gives "/a?b=1", so the query
    // survives the redirect.
    const QByteArray target = firstLine.split(' ').value(1);
    const QString server = host.isEmpty() ? m_web.ServerIP() + QLatin1Char(':') + QString::number(m_web.ServerPort())
                                          : QString::fromLatin1(host.trimmed());
    sendAndClose(index, WebTransport::redirectToHttps(server, target));
    return true;
}

void WebConsole::sendAndClose(qint16 index, const QByteArray &response)
{
    m_web.SendData(index, forConnection(index, response));
    forget(index);
    m_web.CloseSocket(index);
}

QByteArray WebConsole::forConnection(qint16 index, const QByteArray &response) const
{
    return m_web.isEncrypted(index) ? WebTransport::overTls(response) : response;
}

void WebConsole::answerAdmin(qint16 index, const QByteArray &request, const QString &address)
{
    // An address that isn't allowed is logged here but still handed on with `allowed` false; what
    // the browser gets back is up to the administration.
    const bool allowed = allowedHost(address);
    if (!allowed)
        refuseHost(address);
    const quint64 serial = m_open.value(index);
    m_admin->answer(request, address, allowed, [this, index, serial](const HttpResponse &response) {
        // The answer may come after the browser has left and its index has passed to another
        // connection, which must not receive it.
        if (m_open.value(index) != serial)
            return;
        sendAndClose(index, response.bytes());
    });
}

void WebConsole::answer(qint16 index, const QByteArray &request, const QString &address)
{
    if (answeredByTransport(index, request))
        return;
    // Administration paths leave before the form is read and before the refusal page below, since
    // answerAdmin() checks the address itself.
    if (m_admin && AdminApi::serves(HttpRequest::pathOf(request))) {
        answerAdmin(index, request, address);
        return;
    }
    const WebForm form = WebForm::parse(request);
    Login login;
    if (!allowedHost(address)) {
        refuseHost(address);
        login.page = WebPage::Refusal;
        respond(index, login, form, address);
        return;
    }
    login.user = form.GetFormVariable(QStringLiteral("WEBUSERNAME"));
    const QString password = form.GetFormVariable(QStringLiteral("WEBPASSWORD"));
    m_context.log->LogWindow(QStringLiteral("Web access : ") + logText(login.user)
                             + QStringLiteral(" / IP : ") + address);
    if (login.user.isEmpty()) {
        // A first visit without a user name gets the login page; a form sent with ACTION but no
        // name gets the error page.
        login.page = form.contains(QStringLiteral("ACTION")) ? WebPage::Error : WebPage::Login;
        respond(index, login, form, address);
        return;
    }
    login.page = WebPage::Login;
    // WEBPASSWORD may hold a session token instead of a password. It is tried as a token first, so
    // a running session costs no password check on a worker.
    if (m_sessions.resume(password, login.user, address)) {
        login.token = password;
        login.page = chosenPage(form);
        respond(index, login, form, address);
        return;
    }
    if (password.isEmpty()) {
        respond(index, login, form, address);
        return;
    }
    checkPassword(index, form, login, password, address);
}

void WebConsole::checkPassword(qint16 index, const WebForm &form, Login login,
                               const QString &password, const QString &address)
{
    // The rows are read here and moved into the worker, which uses its own copies and no member of
    // the console. If they can't be read, the login page is shown and no failure is counted.
    Result<QList<AdministratorRow>> administrators = AdministratorPasswords::readEveryone(m_context.cafe);
    if (!administrators) {
        respond(index, login, form, address);
        return;
    }
    const quint64 serial = m_open.value(index);
    // A café used only through the web console gets its old clear-text passwords hashed at
    // their first login here, as the console login does.
    HashWorkers::run<AdministratorPasswords::PasswordVerdict>(
        this,
        [rows = std::move(administrators).value(), user = login.user, password] {
            return AdministratorPasswords::checkPassword(rows, user, password);
        },
        [this, index, serial, form, login, address](const AdministratorPasswords::PasswordVerdict &verdict) {
            // The hash is stored before the connection is looked at, so it is kept even when the
            // browser has gone. Failing to store it is only logged and doesn't change the verdict.
            if (const Result<void> stored = AdministratorPasswords::storeHashOf(m_context.cafe, verdict); !stored)
                qCWarning(lcWeb) << "clear-text password left unhashed:" << stored.error();
            passwordChecked(index, serial, form, login, address, verdict.matched);
        });
}

void WebConsole::passwordChecked(qint16 index, quint64 serial, const WebForm &form, Login login,
                                 const QString &address, bool matched)
{
    if (m_open.value(index) != serial) {
        qCWarning(lcWeb).noquote() << "web login of" << logText(login.user) << "from" << address
                                   << "dropped: the browser has gone";
        return;
    }
    if (matched) {
        login.token = m_sessions.open(login.user, address);
        login.page = chosenPage(form);
        respond(index, login, form, address);
        return;
    }
    // The failure is counted under the keys made from address and user name. The result is how
    // long to hold the login page; 0 or less sends it at once.
    const int holdMs = failureBudget().fail(FailureBudget::keysFor(address, login.user));
    if (holdMs <= 0) {
        respond(index, login, form, address);
        return;
    }
    qCWarning(lcWeb).noquote() << "wrong web password for" << logText(login.user) << "from" << address
                               << "- login page held" << holdMs << "ms";
    // Only this page waits, as the timer leaves the event loop free for other browsers. The
    // connection can close during the wait, hence the second look at the serial.
    QTimer::singleShot(holdMs, this, [this, index, serial, form, login, address] {
        if (m_open.value(index) == serial)
            respond(index, login, form, address);
    });
}

WebPage WebConsole::chosenPage(const WebForm &form)
{
    // The labels must match exactly, including letter case. Any other value, or none, leads to the
    // station page, where body() also runs the form's action.
    const QString button = form.GetFormVariable(QStringLiteral("SUBMIT"));
    if (button == QLatin1String("Report"))
        return WebPage::ReportForm;
    if (button == QLatin1String("Display Report"))
        return WebPage::Report;
    if (button == QLatin1String("Refresh"))
        return WebPage::Refresh;
    return WebPage::Stations;
}

void WebConsole::respond(qint16 index, const Login &login, const WebForm &form, const QString &address)
{
    if (login.page == WebPage::Report) {
        QString message;
        // A choice that can't be read falls through to body(), which shows the form again with the
        // message.
        if (const auto choice = WebUsageReport::readChoice(form, &message))
            return respondWithReport(index, *choice);
    }
    sendPage(index, body(login, form, address));
}

void WebConsole::respondWithReport(qint16 index, const WebUsageReport::Choice &choice)
{
    const quint64 serial = m_open.value(index);
    // Shared by the job, which fills the list, and the finished handler, which reads it; the list
    // lives until both have let go of it.
    auto pieces = std::make_shared<QStringList>();
    auto *job = new ReportJob(
        m_context.cafe,
        [choice, pieces](const QSqlDatabase &db, ReportProgress &progress) {
            *pieces = WebUsageReport::reportPieces(db, choice, &progress);
            return progress.cancelled() ? QString::fromLatin1(REPORT_CANCELLED) : QString();
        },
        this);
    job->setObjectName(QStringLiteral("web console usage report ") + choice.fromText + QStringLiteral(" - ") + choice.toText);
    connect(job, &ReportJob::finished, this, [this, job, index, serial, pieces](ReportJob::Outcome outcome) {
        // Comes before the serial check so that the job is released even when the browser has
        // gone. It is deferred because the job is still emitting this signal.
        job->deleteLater();
        if (m_open.value(index) != serial)
            return;
        // Nothing has been sent yet at this point, so a report that failed or was cancelled is
        // replaced whole by the error page and never goes out in part.
        if (outcome != ReportJob::Outcome::Done)
            *pieces = QStringList{WebPageFrame::errorBody()};
        sendPage(index, *pieces);
    });
    job->start();
}

void WebConsole::sendPage(qint16 index, const QStringList &pieces)
{
    m_web.SendData(index, forConnection(index, WebPageFrame::responseHeader(m_context.clock->now())));
    // The body's pieces (a table row each) go out gathered into sends of SEND_BYTES, so a
    // page of many stations costs a few writes instead of one per row.
    QByteArray pending = WebPageFrame::frameStart().toLatin1();
    for (const QString &piece : pieces) {
        // Text goes out as ISO-8859-1, the encoding in which WebForm reads the fields back.
        pending += piece.toLatin1();
        // SEND_BYTES is a threshold, not a maximum: 65,000 bytes pending plus a row of 1,000 makes
        // 66,000, which passes 65,536 and is sent in one go. The exchange leaves `pending` empty
        // for the next row.
        if (pending.size() >= SEND_BYTES)
            m_web.SendData(index, std::exchange(pending, QByteArray()));
    }
    pending += WebPageFrame::frameEnd().toLatin1();
    m_web.SendData(index, pending);
    // Closing lets what was written go out first.
    forget(index);
    m_web.CloseSocket(index);
}

QStringList WebConsole::body(const Login &login, const WebForm &form, const QString &address)
{
    switch (login.page) {
    case WebPage::Refusal:
        return {WebPageFrame::refusalBody(address)};
    case WebPage::Login:
        return {WebPageFrame::loginBody()};
    case WebPage::Stations:
        // The action runs as an argument, so it is finished before the page is built, and its text
        // is handed to the page.
        return m_stationPage.pieces(login.user, login.token, m_stationPage.runAction(form, login.user));
    case WebPage::Refresh:
        // No action is run here, so refreshing can't repeat one.
        return m_stationPage.pieces(login.user, login.token, QString());
    case WebPage::ReportForm:
        return m_report.formPieces(login.user, login.token, QString());
    case WebPage::Report: {
        // A valid choice is answered by respondWithReport.
        QString message;
        WebUsageReport::readChoice(form, &message);
        return m_report.formPieces(login.user, login.token, message);
    }
    case WebPage::Error:
        break;
    }
    return {WebPageFrame::errorBody()};
}

} // namespace kuv
