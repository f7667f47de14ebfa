#include "server/comms/clientchannel.h"

#include "common/numericaddress.h"
#include "common/protocolnumberedcommand.h"
#include "server/comms/commanddelivery.h"
#include "server/comms/stationsigning.h"
#include "server/core/statustext.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>

#include <cmath>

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
    // A bound socket is left as it is, and the caller is told through the error text.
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
    // Used by sendDatagram(), and by walks whose command names no target of its own.
    m_remotePort = target;
}

void ClientChannel::startDelivery(const Clock &clock)
{
    m_delivery = std::make_unique<CommandDelivery>(clock, [this](const QString &ip, const QByteArray &text) {
        return transmit(ip, text, PortId::ClientCommand);
    });
}

bool ClientChannel::sendDatagram(const QString &ip, const QByteArray &datagram)
{
    return sendTo(ip, datagram, m_remotePort);
}

bool ClientChannel::sendToStationProgram(const QString &ip, const QByteArray &datagram)
{
    return sendTo(ip, datagram, PortId::ClientCommand);
}

bool ClientChannel::sendTo(const QString &ip, const QByteArray &datagram, PortId target)
{
    const QString address = ip.trimmed();
    if (QHostAddress(address).isNull()) {
        qCWarning(lcClientChannel) << "no numeric station address:" << ip;
        return false;
    }
    // The updater never acknowledges; a station program that has never reported may not
    // know numbered commands.
    if (target == PortId::ClientCommand && m_delivery && m_delivery->acknowledges(address))
        return m_delivery->send(address, datagram);
    return transmit(address, datagram, target);
}

// Signs (with the café key) around the whole text, a command's number included.
bool ClientChannel::transmit(const QString &ip, const QByteArray &text, PortId target)
{
    const QByteArray wire = m_signing ? m_signing->signCommand(text, ip, target) : text;
    const qint64 written = m_socket.writeDatagram(wire, QHostAddress(ip), port(target));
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
    QList<StationAddress> chosen;
    for (const StationAddress &station : stations) {
        if (scope == WalkScope::All || station.pcno == selectedName)
            chosen.append(station);
    }
    // The walk over the table ends at its last row when no station is chosen, as the
    // current station address has always shown.
    if (chosen.isEmpty() && !stations.isEmpty())
        m_currentStationAddress = stations.last().ip;
    return WalkStations(chosen, command);
}

StationWalk *ClientChannel::WalkStations(const QList<StationAddress> &chosen, const WalkCommand &command)
{
    if (m_walk)
        return nullptr;
    m_walk = new StationWalk(*this, chosen, command, this);
    connect(m_walk, &StationWalk::finished, this, &ClientChannel::onWalkFinished);
    Q_EMIT walkRunningChanged(true);
    return m_walk;
}

std::optional<qint64> ClientChannel::sendWalkCommand(const StationAddress &station,
                                                     const WalkCommand &command)
{
    const QString address = station.ip.trimmed();
    const PortId target = command.target.value_or(m_remotePort);
    if (target == PortId::ClientCommand && m_delivery && m_delivery->acknowledges(address)
        && !QHostAddress(address).isNull()) {
        qint64 number = 0;
        m_delivery->send(address, command.datagram, &number);
        return number;
    }
    sendTo(address, command.datagram, target);
    return std::nullopt;
}

void ClientChannel::showWalkProgress(const WalkCommand &command, int answered, int awaited, int sent)
{
    const QString label = command.statusLabel.trimmed();
    if (awaited > 0)
        m_status.setText(QStringLiteral("%1: %2 of %3 stations answered").arg(label).arg(answered).arg(awaited));
    else if (sent > 0)
        m_status.setText(QStringLiteral("%1: sent to %2 %3")
                             .arg(label)
                             .arg(sent)
                             .arg(sent == 1 ? QStringLiteral("station") : QStringLiteral("stations")));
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
    // The state is stored before the signal, so a slot that reads it back gets the new value.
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
        const QString ip = plainAddress(sender).toString();
        if (!m_signing) {
            if (!takeStationMessage(ip, datagram.data()))
                Q_EMIT replyReceived(datagram.data(), sender);
            continue;
        }
        // With the café key, only a station's signed message is taken (or, allowed by the
        // café, an unsigned one); a refused one is only shown.
        const StationSigning::CheckedStationDatagram checked =
            m_signing->checkStationDatagram(datagram.data(), ip);
        if (!checked.text) {
            tellRefusal(ip, checked.verdict, checked.unverifiedText, checked.stampOffsetMs);
            continue;
        }
        if (!takeStationMessage(ip, *checked.text))
            Q_EMIT replyReceived(*checked.text, sender);
    }
}

// A state report or an acknowledgement, taken: the station acknowledges from now on.
bool ClientChannel::takeStationMessage(const QString &ip, const QByteArray &text)
{
    if (const std::optional<CommandAcknowledgement> ack = CommandAcknowledgement::parse(text)) {
        if (m_delivery) {
            m_delivery->noteAcknowledging(ip);
            m_delivery->acknowledge(ip, ack->number);
        }
        Q_EMIT acknowledgementReceived(ip);
        return true;
    }
    if (const std::optional<StationStateReport> report = StationStateReport::parse(text)) {
        if (m_delivery)
            m_delivery->noteAcknowledging(ip);
        Q_EMIT stateReported(ip, *report);
        return true;
    }
    return false;
}

// What a refused report or acknowledgement says about the station's link. A malformed or
// replayed one says nothing: anybody can send one in a station's name.
void ClientChannel::tellRefusal(const QString &ip, MessageVerifier::Verdict verdict,
                                const QByteArray &unverifiedText, qint64 stampOffsetMs)
{
    using Verdict = MessageVerifier::Verdict;
    using Reason = StationLink::Reason;
    if (!StationStateReport::parse(unverifiedText) && !CommandAcknowledgement::parse(unverifiedText))
        return;
    switch (verdict) {
    case Verdict::Unsigned:
        Q_EMIT stationRefused(ip, Reason::Unsigned, std::nullopt);
        return;
    case Verdict::WrongSignature:
        Q_EMIT stationRefused(ip, Reason::WrongKey, std::nullopt);
        return;
    case Verdict::Stale:
        Q_EMIT stationRefused(ip, Reason::Clock, qint64(std::llround(double(stampOffsetMs) / 1000.0)));
        return;
    case Verdict::Valid:
    case Verdict::Malformed:
    case Verdict::Replayed:
        return;
    }
}

} // namespace kuv
