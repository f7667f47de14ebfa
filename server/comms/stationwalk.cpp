/*
 * Sends one command to a list of stations and follows the answers until nothing is outstanding.
 * The constructor only subscribes and schedules; sendToAll does the sending and records the
 * numbered commands in m_awaiting, settle takes them out again as the delivery reports them, and
 * an empty m_awaiting ends the walk. finish is the one place that ends it, whether the answers
 * came in or abort was called.
 */
#include "server/comms/stationwalk.h"

#include "server/comms/clientchannel.h"
#include "server/comms/commanddelivery.h"

#include <QTimer>

namespace kuv {

StationWalk::StationWalk(ClientChannel &channel, QList<StationAddress> stations,
                         WalkCommand command, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_stations(std::move(stations))
    , m_command(std::move(command))
{
    // Without a delivery nothing can be settled, so the walk can then end early only through abort
    // or when sendToAll is left with nothing to await.
    if (CommandDelivery *delivery = m_channel.delivery())
        connect(delivery, &CommandDelivery::settled, this, &StationWalk::settle);
    // The zero timer puts off sending until the event loop runs, so the maker can connect to
    // progress and finished before either is emitted.
    QTimer::singleShot(0, this, &StationWalk::sendToAll);
}

// Every station is sent the command in this one turn: a café of a thousand stations is
// reached in well under a second, and the answers come back while the walk waits.
void StationWalk::sendToAll()
{
    if (m_finished)
        return;
    for (const StationAddress &station : std::as_const(m_stations)) {
        m_channel.setCurrentStationAddress(station.ip);
        if (m_command.datagram.isEmpty())
            continue;
        ++m_sent;
        // A number comes back only for a command that will be settled later; the others count in
        // m_sent alone. With 10 stations sent to and 4 numbers returned, progress reports 0 of 4
        // answered, 10 sent.
        if (const std::optional<qint64> number = m_channel.sendWalkCommand(station, m_command))
            m_awaiting.insert(*number, station.ip);
    }
    m_awaitedCount = int(m_awaiting.size());
    showProgress();
    if (m_awaiting.isEmpty())
        finish(Result::Completed);
}

void StationWalk::settle(const QString &, qint64 number, bool answered)
{
    // A number this walk did not send is not in the hash, so remove returns false and it is
    // ignored, as is a number settled twice.
    if (m_finished || !m_awaiting.remove(number))
        return;
    // A station given up leaves m_awaiting but is not counted, so a completed walk can end at 3
    // answered of 4 awaited.
    if (answered)
        ++m_answered;
    showProgress();
    if (m_awaiting.isEmpty())
        finish(Result::Completed);
}

void StationWalk::showProgress()
{
    m_channel.showWalkProgress(m_command, m_answered, m_awaitedCount, m_sent);
    Q_EMIT progress(m_answered, m_awaitedCount, m_sent);
}

void StationWalk::abort()
{
    if (m_finished)
        return;
    if (CommandDelivery *delivery = m_channel.delivery()) {
        for (auto it = m_awaiting.cbegin(); it != m_awaiting.cend(); ++it)
            delivery->cancel(it.key());
    }
    m_awaiting.clear();
    finish(Result::Aborted);
}

void StationWalk::finish(Result result)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls abort from finished returns at once and the
    // signal goes out once.
    m_finished = true;
    Q_EMIT finished(result);
}

} // namespace kuv
