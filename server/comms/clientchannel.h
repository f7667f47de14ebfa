#pragma once

#include "common/ports.h"
#include "common/protocolstatereport.h"
#include "common/signedmessage.h"
#include "server/comms/stationaddress.h"
#include "server/comms/stationwalk.h"
#include "server/stations/stationlinks.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <optional>

class Clock;

namespace kuv {

class CommandDelivery;
class StationSigning;
class StatusText;

// Whether the console's "New Client" and "Quick Start" buttons may be pressed.
enum class ButtonState { Enabled, Disabled };

// The client channel: the server's one command socket (UDP, local port 5162), through which
// command datagrams go to one station at a time and the stations' reply datagrams come back.
// It also holds the console state around sending: the current station address, the walk over
// the stations that runs (at most one; it sends to all its stations at once and waits for
// their answers), and whether the station buttons are enabled. Widgets
// follow that state through the signals.
//
// Nothing here waits: a send returns at once and its status text is cleared by a timer; a
// walk is a job (StationWalk) that carries on in later turns of the event loop, the tick
// running meanwhile.
//
// Stations that report their state are sent their commands numbered, again and again until
// they acknowledge (CommandDelivery); their reports and acknowledgements are read here and
// handed on as signals, also when they are refused, so that their links can say why.
class ClientChannel : public QObject
{
    Q_OBJECT
public:
    // How long a single send's text stays in the status bar.
    static constexpr double SEND_STATUS_SECONDS = 2.0;

    // The timer interval, in milliseconds, of a delay given in seconds: of the walks' steps,
    // of a send's status text and of End Task. Tests hand in a short one (and note the
    // seconds asked for); the program uses realDelayMs.
    using Delay = std::function<int(double seconds)>;
    static int realDelayMs(double seconds);

    explicit ClientChannel(StatusText &status, QObject *parent = nullptr);
    ClientChannel(StatusText &status, Delay delay, QObject *parent = nullptr);
    ~ClientChannel() override;

    // Binds the command socket to `address` on the server command port (5162 plus the port
    // offset). Done once at start-up; false with *error set when the port is taken or the
    // address is not the machine's.
    bool bind(const QHostAddress &address, QString *error = nullptr);
    bool isBound() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;

    // Where sendDatagram and walks without a target of their own send: the station program
    // (5163) unless set otherwise. Send Control names the station updater (5167) as the target
    // of its walk instead, so that nothing else sent meanwhile goes there.
    void setRemotePort(PortId target);
    // Commands go out signed when the café has a key; null: never.
    void setSigning(StationSigning *signing) { m_signing = signing; }
    // From now on commands to station programs that have reported or acknowledged go
    // numbered and are sent again until answered (CommandDelivery); without it, and to every
    // other station, a command goes once, plain.
    void startDelivery(const Clock &clock);
    // Null until startDelivery.
    CommandDelivery *delivery() const { return m_delivery.get(); }
    PortId remotePort() const { return m_remotePort; }

    // The IP of the last station a command went to; End Task sends there.
    QString currentStationAddress() const { return m_currentStationAddress; }
    void setCurrentStationAddress(const QString &ip) { m_currentStationAddress = ip; }

    // Sends one command to the station at `ip` (the selected station's IP) at once; the
    // command followed by the address shows in the status bar for two seconds, unless
    // something else has been shown there meanwhile. Returns whether the socket took the
    // datagram; socket errors are otherwise ignored.
    bool SendCommand(const QString &ip, const QByteArray &datagram);

    // Sends one datagram to `ip` on the current remote port at once: no wait, no status text,
    // no tick handling. For operations that show their own progress text. `ip` must be a
    // numeric address (surrounding spaces are ignored); a name is never looked up.
    bool sendDatagram(const QString &ip, const QByteArray &datagram);
    // The same to the station program (5163), whatever the remote port is set to.
    bool sendToStationProgram(const QString &ip, const QByteArray &datagram);

    // Starts a walk over `stations` in order, sending `command` to each (WalkScope::All) or
    // only to the one whose PCNO equals `selectedName`, and returns at once. The walk lives
    // until its `finished`, then goes; the status bar is cleared at its end. Null, and nothing
    // started, while another walk runs.
    StationWalk *WalkStations(const QList<StationAddress> &stations, const WalkCommand &command,
                              WalkScope scope, const QString &selectedName);
    // The same over exactly the stations given (the API's list of stations).
    StationWalk *WalkStations(const QList<StationAddress> &chosen, const WalkCommand &command);
    // The walk that runs; null when none does.
    StationWalk *runningWalk() const { return m_walk; }
    bool walkRunning() const { return m_walk != nullptr; }

    int delayMs(double seconds) const { return m_delay(seconds); }

    // "New Client" and "Quick Start".
    void SetStationButtons(ButtonState state);
    bool stationButtonsEnabled() const { return m_stationButtonsEnabled; }

public Q_SLOTS:
    // "Abort Connecting" was pressed: the running walk stops after its current station.
    void abortWalk();

Q_SIGNALS:
    // A reply datagram arrived on the command socket, with the address it came from.
    void replyReceived(const QByteArray &datagram, const QHostAddress &sender);
    // A station's state report or acknowledgement passed the signature check.
    void stateReported(const QString &ip, const StationStateReport &report);
    void acknowledgementReceived(const QString &ip);
    // A station's report or acknowledgement was refused: shown, never obeyed. For Clock
    // with the offset of its stamp from this server's clock, in seconds.
    void stationRefused(const QString &ip, kuv::StationLink::Reason reason,
                        std::optional<qint64> clockOffsetSeconds);
    void stationButtonsChanged(bool enabled);
    // A walk began or ended: the console shows "Abort Connecting" and locks its tabs and
    // walk buttons while one runs.
    void walkRunningChanged(bool running);

private:
    friend class StationWalk;

    void readReplies();
    bool takeStationMessage(const QString &ip, const QByteArray &text);
    void tellRefusal(const QString &ip, MessageVerifier::Verdict verdict,
                     const QByteArray &unverifiedText, qint64 stampOffsetMs);
    bool sendTo(const QString &ip, const QByteArray &datagram, PortId target);
    bool transmit(const QString &ip, const QByteArray &text, PortId target);
    // A walk's command to one station: the number of its answer when the station acknowledges
    // (numbered delivery), none when it went plain, once.
    std::optional<qint64> sendWalkCommand(const StationAddress &station, const WalkCommand &command);
    // The walk's progress in the status bar: how many of the stations awaited have answered.
    void showWalkProgress(const WalkCommand &command, int answered, int awaited, int sent);
    void showForAWhile(const QString &text);
    void onWalkFinished();

    StatusText &m_status;
    Delay m_delay;
    QUdpSocket m_socket;
    PortId m_remotePort = PortId::ClientCommand;
    StationSigning *m_signing = nullptr;
    std::unique_ptr<CommandDelivery> m_delivery;
    QString m_currentStationAddress;
    QPointer<StationWalk> m_walk;
    // Clears a send's text from the status bar.
    QTimer m_statusClear;
    QString m_shownText;
    bool m_stationButtonsEnabled = true;
};

} // namespace kuv
