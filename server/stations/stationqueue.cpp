#include "server/stations/stationqueue.h"

#include <QSet>

#include <algorithm>

namespace kuv {

bool StationQueue::queueIfBusy(const QList<qint64> &stations, Work work)
{
    if (std::none_of(stations.begin(), stations.end(), [this](qint64 s) { return busy(s); }))
        return false;
    m_waiting.append({stations, std::move(work)});
    return true;
}

bool StationQueue::busy(qint64 station) const
{
    if (held(station))
        return true;
    for (const Waiting &waiting : m_waiting) {
        if (waiting.stations.contains(station))
            return true;
    }
    return false;
}

void StationQueue::hold(const QList<qint64> &stations)
{
    for (const qint64 station : stations)
        ++m_holds[station];
}

void StationQueue::release(const QList<qint64> &stations)
{
    for (const qint64 station : stations) {
        auto held = m_holds.find(station);
        if (held != m_holds.end() && --*held <= 0)
            m_holds.erase(held);
    }
    runWaiting();
}

void StationQueue::runWaiting()
{
    // Work that releases stations itself (a job finishing at once) must not start a second
    // pass over the line inside this one.
    if (m_running)
        return;
    m_running = true;
    bool ranOne = true;
    while (ranOne) {
        ranOne = false;
        QSet<qint64> blocked;
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            const QList<qint64> &stations = m_waiting.at(i).stations;
            const bool free = std::none_of(stations.begin(), stations.end(), [&](qint64 s) {
                return held(s) || blocked.contains(s);
            });
            if (!free) {
                blocked.unite(QSet<qint64>(stations.begin(), stations.end()));
                continue;
            }
            const Work work = m_waiting.takeAt(i).work;
            work();
            // The line may have changed: look at it again from its start.
            ranOne = true;
            break;
        }
    }
    m_running = false;
}

} // namespace kuv
