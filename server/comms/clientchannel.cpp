#include "server/comms/clientchannel.h"

#include "common/numericaddress.h"
#include "server/comms/stationsigning.h"
#include "server/core/statustext.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>

namespace kuv {

Q_LOGGING_CATEGORY(lcClientChannel, "kuv.clientchannel")

int ClientChannel::realDelayMs(double seconds)
{
    return qRound(seconds * 1000);
}

ClientChannel::ClientChannel(StatusText &status, QObject *parent)
    : ClientChannel(status, realDelayMs, parent)
{
}

ClientChannel::ClientChannel(StatusText &status, Delay delay, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_delay(std::move(delay))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &ClientChannel::readReplies);
    m_statusClear.setSingleShot(true);
    connect(&m_statusClear, &QTimer::timeout, this, [this] {
        if (m_status.text() == m_shownText)
            m_status.clear();
    });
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

bool ClientChannel::SendCommand(const QString &ip, const QByteArray &datagram)
{
    m_currentStationAddress = ip;
    showForAWhile(QString::fromLatin1(datagram) + ip);
    return sendDatagram(ip, datagram);
}

// Another operation's text shown meanwhile stays: only the send's own text is cleared.
void ClientChannel::showForAWhile(const QString &text)
{
    m_shownText = text;
    m_status.setText(text);
    m_statusClear.start(m_delay(SEND_STATUS_SECONDS));
}

StationWalk *ClientChannel::WalkStations(const QList<StationAddress> &stations,
                                         const WalkCommand &command, WalkScope scope,
                                         const QString &selectedName)
{
    if (m_walk)
        return nullptr;
    m_walk = new StationWalk(*this, stations, command, scope, selectedName, this);
    connect(m_walk, &StationWalk::finished, this, &ClientChannel::onWalkFinished);
    Q_EMIT walkRunningChanged(true);
    return m_walk;
}

void ClientChannel::sendWalkStep(const StationAddress &station, const WalkCommand &command)
{
    m_status.setText(station.pcno + command.statusLabel);
    sendTo(station.ip, command.datagram, command.target.value_or(m_remotePort));
}

void ClientChannel::onWalkFinished()
{
    m_walk->deleteLater();
    m_walk = nullptr;
    m_status.clear();
    Q_EMIT walkRunningChanged(false);
}

void ClientChannel::abortWalk()
{
    if (m_walk)
        m_walk->abort();
}

void ClientChannel::SetStationButtons(ButtonState state)
{
    m_stationButtonsEnabled = state == ButtonState::Enabled;
    Q_EMIT stationButtonsChanged(m_stationButtonsEnabled);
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
