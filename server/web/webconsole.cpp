#include "server/web/webconsole.h"

#include "common/clock.h"
#include "common/getvarini.h"
#include "server/comms/server/server.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/people/administratorsview.h"
#include "server/web/webform.h"
#include "server/web/webpageframe.h"

#include <QLoggingCategory>
#include <QTimer>

#include <utility>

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
{
    m_web.setReadLimit(WebRequestAssembler::MAX_BYTES);
    connect(&m_web, &Server::DataArrival, this,
            [this](qint16 index, const QByteArray &data, qint32, const QString &remoteIp,
                   const QString &) { dataArrival(index, data, remoteIp); });
    connect(&m_web, &Server::SocketClosed, this, [this](qint16 index) { forget(index); });
    connect(&m_web, &Server::ServerStopped, this, [this] {
        for (QTimer *timer : std::as_const(m_deadlines))
            timer->deleteLater();
        m_deadlines.clear();
    });
}

void WebConsole::dataArrival(qint16 index, const QByteArray &data, const QString &remoteIp)
{
    startDeadline(index);
    switch (m_assembler.add(index, data)) {
    case WebRequestAssembler::Assembly::Incomplete:
        return;
    case WebRequestAssembler::Assembly::TooLarge:
        forget(index);
        m_web.CloseSocket(index);
        return;
    case WebRequestAssembler::Assembly::Complete:
        break;
    }
    const QByteArray request = m_assembler.take(index);
    forget(index);
    answer(index, request, remoteIp.trimmed());
}

void WebConsole::startDeadline(qint16 index)
{
    if (m_deadlines.contains(index))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, index] {
        forget(index);
        m_web.CloseSocket(index);
    });
    m_deadlines.insert(index, timer);
    timer->start(m_timeoutMs);
}

void WebConsole::forget(qint16 index)
{
    m_assembler.forget(index);
    if (QTimer *timer = m_deadlines.take(index))
        timer->deleteLater();
}

void WebConsole::answer(qint16 index, const QByteArray &request, const QString &address)
{
    const WebForm form = WebForm::parse(request);
    Login login;
    if (!m_context.varIni || !m_context.varIni->FindValue(ALLOWED_HOSTS, address, QStringLiteral(","))) {
        m_context.log->LogWindow(QStringLiteral("Web access from :  / IP : ") + address
                                 + QStringLiteral(" is not allowed"));
        login.page = WebPage::Refusal;
    } else {
        login = logIn(form, address);
    }
    const QStringList pieces = body(login, form, address);
    m_web.SendData(index, WebPageFrame::responseHeader(m_context.clock->now()));
    // The body's pieces (a table row each) go out gathered into sends of SEND_BYTES, so a
    // page of many stations costs a few writes instead of one per row.
    QByteArray pending = WebPageFrame::frameStart().toLatin1();
    for (const QString &piece : pieces) {
        pending += piece.toLatin1();
        if (pending.size() >= SEND_BYTES)
            m_web.SendData(index, std::exchange(pending, QByteArray()));
    }
    pending += WebPageFrame::frameEnd().toLatin1();
    m_web.SendData(index, pending);
    // Closing lets what was written go out first.
    m_web.CloseSocket(index);
}

WebConsole::Login WebConsole::logIn(const WebForm &form, const QString &address)
{
    Login login;
    login.user = form.GetFormVariable(QStringLiteral("WEBUSERNAME"));
    const QString password = form.GetFormVariable(QStringLiteral("WEBPASSWORD"));
    m_context.log->LogWindow(QStringLiteral("Web access : ") + login.user + QStringLiteral(" / IP : ")
                             + address);
    if (login.user.isEmpty()) {
        login.page = form.contains(QStringLiteral("ACTION")) ? WebPage::Error : WebPage::Login;
        return login;
    }
    login.page = WebPage::Login;
    if (m_sessions.resume(password, login.user, address)) {
        login.token = password;
    } else if (passwordMatches(login.user, password)) {
        login.token = m_sessions.open(login.user, address);
    } else {
        return login;
    }
    const QString button = form.GetFormVariable(QStringLiteral("SUBMIT"));
    if (button == QLatin1String("Report"))
        login.page = WebPage::ReportForm;
    else if (button == QLatin1String("Display Report"))
        login.page = WebPage::Report;
    else if (button == QLatin1String("Refresh"))
        login.page = WebPage::Refresh;
    else
        login.page = WebPage::Stations;
    return login;
}

bool WebConsole::passwordMatches(const QString &user, const QString &password) const
{
    AdministratorsView administrators(m_context.cafe);
    if (password.isEmpty() || !administrators.openEveryone())
        return false;
    const std::optional<int> row = administrators.findMatch(user, password);
    if (!row)
        return false;
    // A café used only through the web console gets its old clear-text passwords hashed at
    // their first login here, as the console login does.
    QString error;
    if (administrators.holdsClearText(*row) && !administrators.writePassword(*row, password, &error))
        qCWarning(lcWeb) << "clear-text password left unhashed:" << error;
    return true;
}

QStringList WebConsole::body(const Login &login, const WebForm &form, const QString &address)
{
    switch (login.page) {
    case WebPage::Refusal:
        return {WebPageFrame::refusalBody(address)};
    case WebPage::Login:
        return {WebPageFrame::loginBody()};
    case WebPage::Stations:
        return m_stationPage.pieces(login.user, login.token, m_stationPage.runAction(form, login.user));
    case WebPage::Refresh:
        return m_stationPage.pieces(login.user, login.token, QString());
    case WebPage::ReportForm:
        return m_report.formPieces(login.user, login.token, QString());
    case WebPage::Report: {
        QString message;
        if (const auto choice = WebUsageReport::readChoice(form, &message))
            return m_report.reportPieces(*choice);
        return m_report.formPieces(login.user, login.token, message);
    }
    case WebPage::Error:
        break;
    }
    return {WebPageFrame::errorBody()};
}
