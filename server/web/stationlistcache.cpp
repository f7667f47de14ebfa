/*
 * Holds one answer together with a timer started when it was kept, and lets the timer alone decide
 * whether the answer is still given out.
 */
#include "server/web/stationlistcache.h"

#include "server/stations/stationoperations.h"

namespace kuv {

StationListCache::StationListCache(StationOperations &operations, QObject *parent)
    : QObject(parent)
{
    connect(&operations, &StationOperations::stationsChanged, this, &StationListCache::forget);
}

std::optional<QByteArray> StationListCache::fresh() const
{
    if (!m_age.isValid() || m_age.hasExpired(FRESH_MS))
        return std::nullopt;
    return m_body;
}

void StationListCache::keep(const QByteArray &body)
{
    m_body = body;
    m_age.start();
}

void StationListCache::forget()
{
    // An invalid timer makes fresh() return nothing.
    m_age.invalidate();
    m_body.clear();
}

} // namespace kuv
