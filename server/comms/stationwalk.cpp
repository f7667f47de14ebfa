#include "server/comms/stationwalk.h"

#include "server/comms/clientchannel.h"

namespace kuv {

StationWalk::StationWalk(ClientChannel &channel, QList<StationAddress> stations,
                         WalkCommand command, WalkScope scope, QString selectedName,
                         QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_stations(std::move(stations))
    , m_command(std::move(command))
    , m_scope(scope)
    , m_selectedName(std::move(selectedName))
{
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &StationWalk::stepOver);
    QTimer::singleShot(0, this, &StationWalk::visitNext);
}

bool StationWalk::chosen(const StationAddress &station) const
{
    return m_scope == WalkScope::All || station.pcno == m_selectedName;
}

// Stations that are not chosen are passed over at once; each one the walk goes to becomes
// the current station address, as End Task expects.
void StationWalk::visitNext()
{
    while (m_next < m_stations.size()) {
        const qsizetype index = m_next++;
        const StationAddress &station = m_stations.at(index);
        m_channel.setCurrentStationAddress(station.ip);
        if (!chosen(station))
            continue;
        if (!m_command.datagram.isEmpty())
            m_channel.sendWalkStep(station, m_command);
        Q_EMIT progress(station.pcno, int(index), int(m_stations.size()));
        m_step.start(m_channel.delayMs(m_command.stepSeconds));
        return;
    }
    finish(Result::Completed);
}

void StationWalk::stepOver()
{
    if (m_scope == WalkScope::SelectedOnly)
        finish(Result::Completed);
    else if (m_abortRequested)
        finish(Result::Aborted);
    else
        visitNext();
}

void StationWalk::finish(Result result)
{
    m_finished = true;
    Q_EMIT finished(result);
}

} // namespace kuv
