#pragma once

#include "common/ports.h"
#include "common/protocolstatereport.h"
#include "common/signedmessage.h"
#include "server/comms/stationaddress.h"
#include "server/stations/stationlinks.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <optional>

class Clock;

namespace kuv {

class CommandDelivery;
class StationSigning;
class StatusText;
class TickTimer;

// Whether a walk over the stations sends to every station or only to the one shown as the
// currently selected computer.
enum class WalkScope { SelectedOnly, All };

// Whether the console's "New Client" and "Quick Start" buttons may be pressed.
enum class ButtonState { Enabled, Disabled };

// One command of a walk over the stations: what each station is sent, what the status bar
// shows after the station's name, how long to wait after each station, and where it goes
// (unset: the channel's remote port). An empty datagram sends nothing and only waits.
struct WalkCommand {
    static constexpr double DEFAULT_WAIT_SECONDS = 1.0;

    QByteArray datagram;
    QString statusLabel;
    double waitSeconds = DEFAULT_WAIT_SECONDS;
    std::optional<PortId> target = std::nullopt;
};

// The client channel: the server's one command socket (UDP, local port 5162), through which
// command datagrams go to one station at a time and the stations' reply datagrams come back.
// It also holds the console state around sending: the current station address, the
// interrupt flag of "Abort Connecting", whether that button is shown, and whether the
// station buttons are enabled. Widgets follow that state through the signals.
//
// Waits keep the console working: they run a nested event loop, so clicks, station requests
// and web requests are handled meanwhile. The tick is off while a send or a walk runs.
class ClientChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr double SEND_WAIT_SECONDS = 2.0;

    // A wait that processes events for the given number of seconds. Tests hand in a shorter
    // one; the program uses WaitSeconds.
    using Wait = std::function<void(double seconds)>;

    ClientChannel(StatusText &status, TickTimer &tick, QObject *parent = nullptr);
    ClientChannel(StatusText &status, TickTimer &tick, Wait wait, QObject *parent = nullptr);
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

    // Sends one command to the station at `ip` (the selected station's IP) and waits two
    // seconds with the command followed by the address in the status bar, the tick off.
    // Socket errors are ignored: the wait runs as if the datagram had gone. Returns whether
    // the socket took the datagram.
    bool SendCommand(const QString &ip, const QByteArray &datagram);

    // Sends one datagram to `ip` on the current remote port at once: no wait, no status text,
    // no tick handling. For operations that show their own progress text. `ip` must be a
    // numeric address (surrounding spaces are ignored); a name is never looked up.
    bool sendDatagram(const QString &ip, const QByteArray &datagram);
    // The same to the station program (5163), whatever the remote port is set to.
    bool sendToStationProgram(const QString &ip, const QByteArray &datagram);

    // Walks `stations` in order, sending `command` to each (WalkScope::All) or only to the
    // one whose PCNO equals `selectedName`, then stopping. Between stations pending events
    // run; a set interrupt flag is cleared and ends the walk.
    void WalkStations(const QList<StationAddress> &stations, const WalkCommand &command,
                      WalkScope scope, const QString &selectedName);

    // The channel's wait, keeping the console working meanwhile.
    void waitSeconds(double seconds) { m_wait(seconds); }

    // "New Client" and "Quick Start".
    void SetStationButtons(ButtonState state);
    bool stationButtonsEnabled() const { return m_stationButtonsEnabled; }

    // The "Abort Connecting" button (cmdInterruptNow), shown only while a walk runs.
    void setAbortConnectingVisible(bool visible);
    bool abortConnectingVisible() const { return m_abortConnectingVisible; }

    bool interruptRequested() const { return m_interrupt; }
    void clearInterrupt() { m_interrupt = false; }

public Q_SLOTS:
    // "Abort Connecting" was pressed: the running walk stops after its current station.
    void requestInterrupt() { m_interrupt = true; }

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
    void abortConnectingVisibleChanged(bool visible);

private:
    void readReplies();
    bool takeStationMessage(const QString &ip, const QByteArray &text);
    void tellRefusal(const QString &ip, MessageVerifier::Verdict verdict,
                     const QByteArray &unverifiedText, qint64 stampOffsetMs);
    bool sendTo(const QString &ip, const QByteArray &datagram, PortId target);
    bool transmit(const QString &ip, const QByteArray &text, PortId target);
    void pauseTickFor(const std::function<void()> &work);

    StatusText &m_status;
    TickTimer &m_tick;
    Wait m_wait;
    QUdpSocket m_socket;
    PortId m_remotePort = PortId::ClientCommand;
    StationSigning *m_signing = nullptr;
    std::unique_ptr<CommandDelivery> m_delivery;
    QString m_currentStationAddress;
    bool m_interrupt = false;
    bool m_stationButtonsEnabled = true;
    bool m_abortConnectingVisible = false;
};

} // namespace kuv
