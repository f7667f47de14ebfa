/*
 * Sends the station's state to its server, or to the last command's sender when no server is set.
 * Two timers lead to send(): a periodic one, and a zero-length one that the setters and the lock
 * screen's signals start through noteChange(). The second sends only if the new report differs
 * from the last in more than its moving fields. Each report is put together afresh from the lock
 * screen, the clock and the few flags kept here.
 */
#include "client/stationstatereporter.h"

#include "client/lockscreen.h"
#include "client/timeleft.h"
#include "common/clock.h"
#include "common/ports.h"

#include <QLoggingCategory>
#include <QUdpSocket>

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcReports, "kuv.client.reports", QtInfoMsg)

constexpr qint64 SECONDS_PER_MINUTE = 60;
constexpr std::chrono::seconds REPORT_INTERVAL{StationStateReport::REPORT_INTERVAL_SECONDS};

using LockState = LockScreen::LockState;
using Shows = StationStateReport::Shows;

} // namespace

StationStateReporter::StationStateReporter(LockScreen &lockScreen, const Clock &clock,
                                           QUdpSocket &socket, std::optional<QHostAddress> server,
                                           QObject *parent)
    : QObject(parent)
    , m_lockScreen(lockScreen)
    , m_clock(clock)
    , m_socket(socket)
    , m_server(std::move(server))
{
    m_periodic.setInterval(REPORT_INTERVAL);
    connect(&m_periodic, &QTimer::timeout, this, &StationStateReporter::send);
    // A single shot of 0 ms fires once the event loop is reached again, after the steps of the
    // current command are done.
    m_changeCheck.setSingleShot(true);
    m_changeCheck.setInterval(0);
    connect(&m_changeCheck, &QTimer::timeout, this, &StationStateReporter::sendIfChanged);
    connect(&m_lockScreen, &LockScreen::stateChanged, this, &StationStateReporter::noteChange);
    connect(&m_lockScreen, &LockScreen::countdownStarted, this, [this] {
        // Every usage begins anonymous; a new countdown is news even when nothing else changed.
        m_member.clear();
        // With no last report to compare with, sendIfChanged() is bound to send.
        m_lastSent.reset();
        noteChange();
    });
    connect(&m_lockScreen, &LockScreen::memberLogoutShown, this, &StationStateReporter::setMember);
}

void StationStateReporter::start()
{
    // Started before send(), which restarts only an active timer. If there is nowhere to send yet,
    // the timer keeps trying.
    m_periodic.start();
    send();
}

// Nothing sets m_starting back to true, so the first obeyed command ends that state for the life
// of the program.
void StationStateReporter::commandObeyed(const QHostAddress &sender)
{
    m_lastCommandSender = sender;
    m_starting = false;
    m_refusal = Refusal::None;
    noteChange();
}

// Leaves m_starting alone: a refused command does not count as the server having reached the
// station.
void StationStateReporter::commandRefused(Refusal reason, const QHostAddress &sender)
{
    m_lastCommandSender = sender;
    m_refusal = reason;
    noteChange();
}

void StationStateReporter::setMember(const QString &member)
{
    m_member = member;
    noteChange();
}

void StationStateReporter::setLogoutWaiting(bool waiting)
{
    m_logoutWaiting = waiting;
    noteChange();
}

void StationStateReporter::noteChange()
{
    // Starting a timer that already runs restarts it, so several changes in a row end in one
    // check.
    m_changeCheck.start();
}

void StationStateReporter::sendIfChanged()
{
    if (!m_lastSent || withoutMovingFields(current()) != withoutMovingFields(*m_lastSent))
        send();
}

StationStateReport StationStateReporter::current() const
{
    StationStateReport report;
    report.shows = shows();
    report.secondsLeft = secondsLeft();
    report.clockMs = m_clock.now().toMSecsSinceEpoch();
    report.refused = m_refusal;
    report.starting = m_starting;
    report.logoutHeld = m_logoutWaiting;
    // A member's usage ends with its countdown (logout, LOCK, time's up).
    report.who = m_lockScreen.countdown().isRunning() ? m_member : QString();
    return report;
}

// The order decides: a lock that is up hides a freeze, and a freeze hides a usage.
StationStateReport::Shows StationStateReporter::shows() const
{
    if (m_lockScreen.lockState() == LockState::Show)
        return Shows::Locked;
    if (m_lockScreen.freezeState() == LockScreen::FreezeState::On)
        return Shows::Frozen;
    if (m_lockScreen.lockState() == LockState::Hide)
        return Shows::InUse;
    // Open mode never puts up the lock: the station is in use while a countdown runs.
    return m_lockScreen.countdown().isRunning() ? Shows::InUse : Shows::Locked;
}

// Empty when no countdown runs or when it is open-ended, from 9000 * 60 = 540000 seconds on, the
// same limit the time window uses. A countdown of 3600 seconds with 3700 elapsed gives 0, not
// -100.
std::optional<qint64> StationStateReporter::secondsLeft() const
{
    const ClientCountdown &countdown = m_lockScreen.countdown();
    if (!countdown.isRunning() || countdown.lengthSeconds() >= TimeLeft::OPEN_ENDED_MINUTES * SECONDS_PER_MINUTE)
        return std::nullopt;
    return qMax<qint64>(0, countdown.lengthSeconds() - countdown.elapsedSeconds());
}

std::optional<QHostAddress> StationStateReporter::destination() const
{
    return m_server ? m_server : m_lastCommandSender;
}

void StationStateReporter::send()
{
    const std::optional<QHostAddress> to = destination();
    // Unbound, the socket would send from any address of the machine, not the station's own.
    if (!to || m_socket.state() != QAbstractSocket::BoundState)
        return;
    // Logged for the first destination and again only when it changes, not for each report.
    if (to != m_toldDestination) {
        qCInfo(lcReports).noquote() << "state reports go to" << to->toString() << "every"
                                    << m_periodic.interval() / 1000.0 << "s";
        m_toldDestination = to;
    }
    const StationStateReport report = current();
    const QByteArray text = report.build();
    const QByteArray wire = m_signer ? m_signer(text) : text;
    if (m_socket.writeDatagram(wire, *to, port(PortId::ServerCommand)) != wire.size())
        qCWarning(lcReports) << "state report not sent to" << to->toString() << m_socket.errorString();
    // Recorded after a failed write as well, so the next attempt comes with the periodic timer or
    // the next change.
    m_lastSent = report;
    // The next regular report one interval after this one.
    if (m_periodic.isActive())
        m_periodic.start();
}

StationStateReport StationStateReporter::withoutMovingFields(StationStateReport report)
{
    report.clockMs = 0;
    // Set to 0 only if present: 300 and 299 seconds left then compare equal, while a countdown
    // against none still counts as a change.
    if (report.secondsLeft)
        report.secondsLeft = 0;
    return report;
}

} // namespace kuvclient
