#pragma once

#include "common/protocolstatereport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class QUdpSocket;

namespace kuvclient {

class LockScreen;

// The station's reports of its state to its server (StationStateReport, to the server's
// command port): every REPORT_INTERVAL_SECONDS, and at once (in the next turn of the event
// loop, so that the steps of one command make one report) when what the station shows,
// whose usage it shows, its last refusal or STARTING changed, or a countdown began.
//
// STARTING stays 1 until the server has sent the program a command it took: a program that
// has just started (after a crash or a restart) shows the lock and waits for the server to
// give it back its usage. Reports go to the station's server; a station not told its server
// sends them where its last command came from, and sends none before one came.
class StationStateReporter : public QObject
{
    Q_OBJECT
public:
    using Refusal = StationStateReport::Refusal;
    using Signer = std::function<QByteArray(const QByteArray &report)>;

    StationStateReporter(LockScreen &lockScreen, const Clock &clock, QUdpSocket &socket,
                         std::optional<QHostAddress> server, QObject *parent = nullptr);

    void setInterval(std::chrono::milliseconds interval) { m_periodic.setInterval(interval); }
    // Reports go out signed with the café key; unset: as they are.
    void setSigner(Signer signer) { m_signer = std::move(signer); }
    // The first report at once (where the station knows its server), then one every interval.
    void start();

    // The report as it would go now.
    StationStateReport current() const;

public Q_SLOTS:
    // The server's command was taken: the program is no longer starting and refuses nothing.
    void commandObeyed(const QHostAddress &sender);
    // A command was refused for its signature.
    void commandRefused(Refusal reason, const QHostAddress &sender);
    // The usage now running is this member's or ticket's.
    void setMember(const QString &member);
    // A member's logout waits for the server's answer.
    void setLogoutWaiting(bool waiting);

private:
    void noteChange();
    void sendIfChanged();
    void send();
    std::optional<QHostAddress> destination() const;
    StationStateReport::Shows shows() const;
    std::optional<qint64> secondsLeft() const;
    // The report without the fields that move by themselves (seconds left, clock).
    static StationStateReport withoutMovingFields(StationStateReport report);

    LockScreen &m_lockScreen;
    const Clock &m_clock;
    QUdpSocket &m_socket;
    std::optional<QHostAddress> m_server;
    std::optional<QHostAddress> m_lastCommandSender;
    std::optional<QHostAddress> m_toldDestination;
    Signer m_signer;
    QTimer m_periodic;
    QTimer m_changeCheck;
    QString m_member;
    Refusal m_refusal = Refusal::None;
    bool m_starting = true;
    bool m_logoutWaiting = false;
    // What the last report said; unset: none went, or the next must go whatever it says.
    std::optional<StationStateReport> m_lastSent;
};

} // namespace kuvclient
