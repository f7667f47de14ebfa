#include "server/core/stationcalls.h"

#include "common/clock.h"

#include <algorithm>

namespace kuv {

StationCalls::StationCalls(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

QString StationCalls::keyOf(const QString &pcNo)
{
    // The grid and the page show PCNO as stored; the spaces around it are no part of the name.
    return pcNo.trimmed();
}

StationCalls::Outcome StationCalls::call(const QString &pcNo)
{
    const QString key = keyOf(pcNo);
    const QDateTime now = m_clock.now();
    const auto last = m_lastCall.constFind(key);
    if (last != m_lastCall.constEnd()) {
        const qint64 since = last->secsTo(now);
        // A clock set back must not silence a station for good.
        if (since >= 0 && since < MIN_INTERVAL_SECONDS)
            return Outcome::TooSoon;
    }
    m_lastCall.insert(key, now);
    m_waiting.insert(key, now);
    Q_EMIT changed();
    return Outcome::Noted;
}

bool StationCalls::acknowledge(const QString &pcNo)
{
    if (!m_waiting.remove(keyOf(pcNo)))
        return false;
    Q_EMIT changed();
    return true;
}

bool StationCalls::isCalling(const QString &pcNo) const
{
    return m_waiting.contains(keyOf(pcNo));
}

QStringList StationCalls::calling() const
{
    QStringList stations = m_waiting.keys();
    std::sort(stations.begin(), stations.end());
    return stations;
}

} // namespace kuv
