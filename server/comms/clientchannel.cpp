#include "server/comms/clientchannel.h"

#include "common/numericaddress.h"
#include "server/comms/stationsigning.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/core/wait.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkDatagram>

namespace kuv {

Q_LOGGING_CATEGORY(lcClientChannel, "kuv.clientchannel")

ClientChannel::ClientChannel(StatusText &status, TickTimer &tick, QObject *parent)
    : ClientChannel(status, tick, WaitSeconds, parent)
{
}

ClientChannel::ClientChannel(StatusText &status, TickTimer &tick, Wait wait, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_tick(tick)
    , m_wait(std::move(wait))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &ClientChannel::readReplies);
}

ClientChannel::~ClientChannel() = default;

bool ClientChannel::bind(const QHostAddress &address, QString *error)
{
    if (isBound()) {
        if (error)
            *error = QStringLiteral("the command socket is bound already");
        return false;
    }
    if (!m_socket.bind(address, port(PortId::ServerCommand))) {
        qCWarning(lcClientChannel) << "command socket not bound to" << address.toString()
                                   << port(PortId::ServerCommand) << ":" << m_socket.errorString();
        if (error)
            *error = m_socket.errorString();
        return false;
    }
    return true;
}

bool ClientChannel::isBound() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

QHostAddress ClientChannel::localAddress() const
{
    return m_socket.localAddress();
}

quint16 ClientChannel::localPort() const
{
    return m_socket.localPort();
}

void ClientChannel::setRemotePort(PortId target)
{
    m_remotePort = target;
}

bool ClientChannel::sendDatagram(const QString &ip, const QByteArray &datagram)
{
    return sendTo(ip, datagram, m_remotePort);
}

bool ClientChannel::sendTo(const QString &ip, const QByteArray &datagram, PortId target)
{
    const QHostAddress station(ip.trimmed());
    if (station.isNull()) {
        qCWarning(lcClientChannel) << "no numeric station address:" << ip;
        return false;
    }
    const QByteArray wire = m_signing ? m_signing->signCommand(datagram, ip.trimmed(), target) : datagram;
    const qint64 written = m_socket.writeDatagram(wire, station, port(target));
    if (written != wire.size()) {
        qCWarning(lcClientChannel) << "datagram to" << ip << "not sent:" << m_socket.errorString();
        return false;
    }
    return true;
}

// The tick stays off for the work and afterwards returns to what it was: a send inside an
// operation that has switched the tick off never switches it on under that operation.
void ClientChannel::pauseTickFor(const std::function<void()> &work)
{
    const bool wasOn = m_tick.isOn();
    m_tick.switchOff();
    work();
    if (wasOn)
        m_tick.switchOn();
}

bool ClientChannel::SendCommand(const QString &ip, const QByteArray &datagram)
{
    m_currentStationAddress = ip;
    bool sent = false;
    pauseTickFor([&] {
        const QString progress = QString::fromLatin1(datagram) + ip;
        m_status.setText(progress);
        sent = sendDatagram(ip, datagram);
        m_wait(SEND_WAIT_SECONDS);
        m_status.clear();
    });
    return sent;
}

void ClientChannel::WalkStations(const QList<StationAddress> &stations, const WalkCommand &command,
                                 WalkScope scope, const QString &selectedName)
{
    pauseTickFor([&] {
        for (const StationAddress &station : stations) {
            m_currentStationAddress = station.ip;
            const bool chosen = scope == WalkScope::All || station.pcno == selectedName;
            if (chosen) {
                if (!command.datagram.isEmpty()) {
                    m_status.setText(station.pcno + command.statusLabel);
                    sendTo(station.ip, command.datagram, command.target.value_or(m_remotePort));
                }
                m_wait(command.waitSeconds);
                if (scope == WalkScope::SelectedOnly)
                    return;
            }
            QCoreApplication::processEvents();
            if (m_interrupt) {
                m_interrupt = false;
                return;
            }
        }
    });
}

void ClientChannel::SetStationButtons(ButtonState state)
{
    m_stationButtonsEnabled = state == ButtonState::Enabled;
    Q_EMIT stationButtonsChanged(m_stationButtonsEnabled);
}

void ClientChannel::setAbortConnectingVisible(bool visible)
{
    m_abortConnectingVisible = visible;
    Q_EMIT abortConnectingVisibleChanged(visible);
}

void ClientChannel::readReplies()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QHostAddress sender = datagram.senderAddress();
        if (!m_signing) {
            Q_EMIT replyReceived(datagram.data(), sender);
            continue;
        }
        // With the café key, only a station's signed answer is taken (or, allowed by the
        // café, an unsigned one); the refusal is logged.
        if (const std::optional<QByteArray> text = m_signing->acceptStationReply(datagram.data(), plainAddress(sender).toString()))
            Q_EMIT replyReceived(*text, sender);
    }
}

} // namespace kuv
