/*
 * Turns the member's presses into requests to the server and carries out the answers on the view
 * and the station. A press that gets a request out leaves its kind in m_pending; handleReply or
 * noReply takes that value and clears it before acting, so an outcome is settled once. Logouts
 * pass through a queue instead: MemberLogout appends, sendWaitingLogout sends the front entry when
 * no other request is under way, and logoutAnswered removes it. Connecting handles events, so
 * other slots can run in the middle of a send.
 */
#include "client/memberlogin.h"

#include "client/memberloginconnection.h"
#include "client/memberloginview.h"
#include "client/stationactions.h"
#include "common/numericaddress.h"
#include "common/protocolkeywords.h"
#include "common/protocolreply.h"
#include "common/protocoltext.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QTimer>

namespace kuvclient {

namespace {

// What the station's member requests come to (info), for the station's journal.
Q_LOGGING_CATEGORY(lcRequests, "kuv.client.requests", QtInfoMsg)

const QString REQUEST_LABEL = QStringLiteral("Request Minutes :");

// Switches `Timer1` off for the lifetime of a send and on again at its end.
class WatchdogPause
{
public:
    explicit WatchdogPause(QTimer &timer)
        : m_timer(timer)
    {
        m_timer.stop();
    }
    // QTimer::start() counts a whole interval from now, not what was left when the pause began.
    ~WatchdogPause() { m_timer.start(); }
    // A copy would start the timer again at its own end, while the send was still running.
    WatchdogPause(const WatchdogPause &) = delete;
    WatchdogPause &operator=(const WatchdogPause &) = delete;

private:
    QTimer &m_timer;
};

constexpr qint64 MILLISECONDS_PER_SECOND = 1000;

} // namespace

MemberLogin::MemberLogin(MemberLoginView &view, StationActions &actions, QTimer &timer1,
                         MemberLoginConnection &connection, std::optional<QHostAddress> server,
                         QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_actions(actions)
    , m_timer1(timer1)
    , m_connection(connection)
    , m_server(std::move(server))
{
    // The default clock below reads m_uptime, which has no valid elapsed time until it is started.
    m_uptime.start();
    m_monotonicMs = [this] { return m_uptime.elapsed(); };
    m_logoutRetry.setInterval(LOGOUT_RETRY_MS);
    connect(&m_logoutRetry, &QTimer::timeout, this, &MemberLogin::sendWaitingLogout);
    connect(&m_connection, &MemberLoginConnection::replyReceived, this, &MemberLogin::handleReply);
    connect(&m_connection, &MemberLoginConnection::noReply, this, &MemberLogin::noReply);
}

bool MemberLogin::sendRequest(ProtocolRequest request)
{
    // The connection waits handling events: a retried logout falling due meanwhile stays off it.
    const QScopedValueRollback sending(m_sending, true);
    // Drops a reply still due to an earlier request, so that it cannot be taken for the answer to
    // this one.
    m_connection.close();
    const QString server = serverAddress();
    if (!m_connection.connectTo(server)) {
        qCInfo(lcRequests).noquote() << "cannot connect to the server at" << server;
        return false;
    }
    // The local address is known only once the connection stands, so it is filled in after
    // connecting and before the request is built.
    request.computerIp = m_connection.localAddress();
    const QByteArray wire = request.build();
    if (!m_connection.send(wire))
        return false;
    // Only the first five bytes reach the journal, since a request can be built with a password.
    qCInfo(lcRequests).noquote() << "sent" << QString::fromLatin1(wire.left(5)) << "to" << server;
    return true;
}

QString MemberLogin::serverAddress() const
{
    return m_server ? m_server->toString() : trimSpaces(m_view.serverAddressText());
}

// Without a configured server any peer passes, as the address box chose it. The check also works
// after the server has hung up, because the connection keeps the peer's address.
bool MemberLogin::fromTheServer() const
{
    return !m_server || sameAddress(*m_server, m_connection.peerAddress());
}

void MemberLogin::Login()
{
    const QString user = trimSpaces(m_view.memberUserName());
    // A password of spaces alone counts as empty here, but one that passes is sent untrimmed, just
    // as it was typed.
    if (user.isEmpty() || trimSpaces(m_view.memberPassword()).isEmpty()) {
        m_view.focusMemberUserName();
        return;
    }
    bool sent = false;
    {
        // The inner block ends the pause before loginFailed runs: its message box returns only
        // when closed, and the watchdog would stay off until then.
        WatchdogPause pause(m_timer1);
        m_actions.ShowLoginControls(StationActions::LoginControls::Hidden);
        sent = sendRequest({ProtocolRequest::Kind::Login, user, {}, m_view.memberPassword()});
    }
    m_pending = sent ? Pending::Login : Pending::Nothing;
    if (!sent)
        loginFailed();
}

void MemberLogin::loginFailed()
{
    tell(CONNECTION_ERROR, CONNECTION_TITLE);
    m_actions.ShowLoginControls(StationActions::LoginControls::Shown);
    m_view.focusMemberUserName();
}

// The button is disabled before connecting, because the wait handles events and a second click
// could start another request. It stays disabled after a successful send; requestFailed enables it
// again.
void MemberLogin::SendRequest()
{
    bool sent = false;
    {
        WatchdogPause pause(m_timer1);
        m_view.setRequestLabel(CONNECTING);
        m_view.setRequestEnabled(false);
        sent = sendRequest({ProtocolRequest::Kind::Request, m_view.requestText(), {}, m_view.memberPassword()});
        if (sent)
            m_view.focusRequest();
    }
    m_pending = sent ? Pending::Request : Pending::Nothing;
    if (!sent)
        requestFailed();
}

void MemberLogin::requestFailed()
{
    m_view.setRequestEnabled(true);
    m_view.setRequestLabel(REQUEST_LABEL);
    m_view.focusRequest();
}

void MemberLogin::MemberLogout()
{
    const QString user = trimSpaces(m_view.memberUserName());
    if (user.isEmpty() || user == ANONYMOUS)
        return;
    // Taken before the delay below, so that the seconds reported later count from the press
    // itself.
    const qint64 pressedAtMs = m_monotonicMs();
    // Said before the lock comes up, so that no report shows the lock without it.
    if (m_logouts.isEmpty())
        Q_EMIT logoutWaitingChanged(true);
    {
        // The station locks before the server is asked anything, so an unreachable server cannot
        // keep it open. The pause also covers the two seconds of Delay.
        WatchdogPause pause(m_timer1);
        m_actions.endCountdown();
        m_actions.DisableCtrlAltDelete(StationActions::CtrlAltDelete::Blocked);
        m_actions.ShowLockScreen();
        m_actions.Delay(LOGOUT_DELAY_SECONDS);
    }
    m_view.clearMemberUserName();
    m_logouts.append({user, m_view.memberPassword(), pressedAtMs});
    // Also when this attempt is cut short by a login: the next tick sends it again.
    m_logoutRetry.start();
    sendWaitingLogout();
}

void MemberLogin::sendWaitingLogout()
{
    if (m_logouts.isEmpty()) {
        m_logoutRetry.stop();
        return;
    }
    // m_sending covers connecting and writing, m_pending the wait for the answer. A tick that
    // falls into either does nothing, and the next one tries again.
    if (m_sending || m_pending != Pending::Nothing)
        return;
    // Not to be used after sendRequest: its wait handles events, and a MemberLogout among them can
    // append to the list and move its elements.
    WaitingLogout &logout = m_logouts.front();
    std::optional<qint64> held;
    if (logout.attempts > 0) {
        // Catches a first attempt whose answer was overtaken by another request and so never
        // reached logoutNotAnswered.
        noteHeld(logout);
        held = secondsSincePressed(logout);
    }
    const ProtocolRequest request{ProtocolRequest::Kind::Logout, logout.member, {}, logout.password, held};
    // The member's own logout pauses the watchdog as every request of theirs does; a retry is
    // the station's errand in the background, and the watchdog keeps ticking however long an
    // unreachable server takes not to connect.
    std::optional<WatchdogPause> pause;
    // The attempt is counted before its outcome is known, so even one that fails to connect makes
    // the next a retry with the held seconds.
    if (logout.attempts++ == 0)
        pause.emplace(m_timer1);
    const bool sent = sendRequest(request);
    pause.reset();
    // A failed attempt leaves m_pending alone, since a login made during the wait may have set it
    // for itself.
    if (sent)
        m_pending = Pending::Logout;
    else
        logoutNotAnswered();
}

// The entry stays at the front of the queue and the retry timer keeps running, so marking it as
// held is all there is to do.
void MemberLogin::logoutNotAnswered()
{
    if (!m_logouts.isEmpty())
        noteHeld(m_logouts.front());
}

void MemberLogin::noteHeld(WaitingLogout &logout)
{
    // One journal line for each logout, however many retries follow.
    if (logout.held)
        return;
    logout.held = true;
    qCInfo(lcRequests).noquote() << "logout of" << logout.member
                                 << "held: the server did not answer; sent again every"
                                 << m_logoutRetry.interval() / MILLISECONDS_PER_SECOND << "s";
}

void MemberLogin::logoutAnswered()
{
    if (m_logouts.isEmpty())
        return;
    // The front is still the logout that was sent, as new ones join at the end.
    const WaitingLogout done = m_logouts.takeFirst();
    if (done.held) {
        qCInfo(lcRequests).noquote() << "held logout of" << done.member << "got through after"
                                     << secondsSincePressed(done) << "s";
    }
    // While others wait the timer runs on and its next tick sends the new front; the signal comes
    // only with the last answer.
    if (m_logouts.isEmpty()) {
        m_logoutRetry.stop();
        Q_EMIT logoutWaitingChanged(false);
    }
}

qint64 MemberLogin::secondsSincePressed(const WaitingLogout &logout) const
{
    // Whole seconds, rounded down: pressed at 12000 ms and sent again at 17900 ms gives 5.
    return (m_monotonicMs() - logout.pressedAtMs) / MILLISECONDS_PER_SECOND;
}

void MemberLogin::CallStaff()
{
    bool sent = false;
    {
        WatchdogPause pause(m_timer1);
        // A call carries no password: whatever is left in the box is nobody's business.
        sent = sendRequest({ProtocolRequest::Kind::Call, QString(), {}, QString()});
    }
    m_pending = sent ? Pending::Call : Pending::Nothing;
    if (!sent)
        Q_EMIT callFailed();
}

void MemberLogin::noReply()
{
    qCInfo(lcRequests) << "no answer from the server";
    // Cleared, and the connection closed, before the failure paths run: loginFailed waits on a
    // message box, and a request sent meanwhile must keep its own state and socket.
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    m_connection.close();
    if (pending == Pending::Login)
        loginFailed();
    else if (pending == Pending::Request)
        requestFailed();
    else if (pending == Pending::Call)
        Q_EMIT callFailed();
    else if (pending == Pending::Logout)
        logoutNotAnswered();
}

void MemberLogin::handleReply(const QByteArray &reply)
{
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    // A reply from another address is not even parsed; it counts as no answer, so a logout stays
    // queued.
    const std::optional<ProtocolReply> parsed =
        fromTheServer() ? ProtocolReply::parse(reply) : std::nullopt;
    const bool logoutAnswer = parsed
        && (parsed->kind == ProtocolReply::Kind::LogoutDone || parsed->kind == ProtocolReply::Kind::Lock);
    // Settled ahead of the early returns below, so that a foreign or unreadable reply also puts
    // the logout down as unanswered.
    if (pending == Pending::Logout) {
        if (logoutAnswer)
            logoutAnswered();
        else
            logoutNotAnswered();
    }
    if (!fromTheServer()) {
        qCWarning(lcRequests).noquote() << "reply from" << m_connection.peerAddress().toString()
                                        << "ignored: not the station's server";
        m_connection.close();
        return;
    }
    if (!parsed) {
        // A login answer without its minutes cannot be carried out; anything else is
        // simply not meant for this station.
        if (reply.startsWith(keywordBytes(Keyword::PASSWORD)))
            tell(INVALID_RESPONSE, CONNECTION_TITLE);
        else
            m_connection.close();
        return;
    }
    // The reply's own kind decides, not the request that was pending: a Lock locks the station
    // whatever was asked.
    switch (parsed->kind) {
    case ProtocolReply::Kind::Password:
        // The check reads the password box, so the box may be cleared only afterwards.
        if (parsed->acceptsLogin(m_view.memberPassword())) {
            m_view.clearMemberPassword();
            m_actions.HideLockScreen();
            m_actions.StartCountdown(parsed->minutes);
            qCInfo(lcRequests).noquote() << "login accepted: countdown of" << parsed->minutes
                                         << "minutes started";
            Q_EMIT memberUsageStarted(trimSpaces(m_view.memberUserName()));
        } else {
            m_actions.ShowLoginControls(StationActions::LoginControls::Shown);
            tell(LOGIN_REFUSED, LOGIN_TITLE);
        }
        break;
    case ProtocolReply::Kind::RequestNoted:
        m_view.setRequestLabel(PLEASE_WAIT);
        break;
    case ProtocolReply::Kind::Lock:
        m_actions.ShowLockScreen();
        m_actions.endCountdown();
        m_actions.switchDelayedLock(StationActions::DelayedLock::Off);
        qCInfo(lcRequests) << "locked at the server's word";
        break;
    case ProtocolReply::Kind::CallNoted:
        Q_EMIT callNoted();
        break;
    // Nothing is left to do for a logout: the station locked at the press, and the queue was
    // settled above.
    case ProtocolReply::Kind::LogoutDone:
    case ProtocolReply::Kind::LoginCheckPassed:
        break;
    }
    m_connection.close();
}

void MemberLogin::tell(const QString &text, const QString &title)
{
    // Written before the box opens, since showMessage returns only when the member closes it.
    qCInfo(lcRequests).noquote() << "message" << title + QStringLiteral(":") << text;
    m_view.showMessage(text, title);
}

} // namespace kuvclient
