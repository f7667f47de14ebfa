/*
 * Sends the two commands of a transfer: start() locks the source and arms a timer, and its timeout
 * starts the target and emits finished(). The delay needs a running event loop in this object's
 * thread.
 */
#include "server/stations/stationtransfer.h"

#include "server/stations/stationcommandsender.h"
#include "server/stations/stationslog.h"
#include "server/stations/usagecommand.h"

namespace kuv {

// The start command is kept as built here, so changes during the delay do not reach the target.
StationTransfer::StationTransfer(StationCommandSender &sender, const QString &sourceIp,
                                 const QString &targetIp, QByteArray startCommand, int delayMs,
                                 QObject *parent)
    : QObject(parent)
    , m_sender(sender)
    , m_sourceIp(sourceIp.trimmed())
    , m_targetIp(targetIp.trimmed())
    , m_startCommand(std::move(startCommand))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &StationTransfer::startTarget);
}

void StationTransfer::start()
{
    send(m_sourceIp, lockCommand());
    m_timer.start();
}

void StationTransfer::startTarget()
{
    send(m_targetIp, m_startCommand);
    // Emitted even when the send failed, so a listener is not left waiting.
    Q_EMIT finished();
}

void StationTransfer::send(const QString &ip, const QByteArray &datagram)
{
    // A station that is off misses the command; the transfer goes on all the same.
    if (!m_sender.SendCommand(ip, datagram))
        qCInfo(lcStations) << "transfer: command not sent to" << ip;
}

} // namespace kuv
