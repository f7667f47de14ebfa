#include "clientcountdown.h"

#include "common/clock.h"
#include "common/rounding.h"
#include "common/val.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

constexpr double SECONDS_PER_MINUTE = 60.0;

qint32 toCount(double seconds)
{
    // A count beyond 32 bits cannot be meant; the nearest count that fits is.
    constexpr double LOWEST = std::numeric_limits<qint32>::min();
    constexpr double HIGHEST = std::numeric_limits<qint32>::max();
    const double whole = roundWhole(seconds);
    return std::isnan(whole) ? 0 : static_cast<qint32>(std::clamp(whole, LOWEST, HIGHEST));
}

} // namespace

ClientCountdown::ClientCountdown(const Clock &clock)
    : m_clock(clock)
    , m_referenceTime(nowToTheSecond())
{
}

QDateTime ClientCountdown::nowToTheSecond() const
{
    // Moved back by its milliseconds as an instant: setting the local time of day again would
    // pick either instant of the hour repeated when the clocks go back.
    const QDateTime now = m_clock.now();
    return now.addMSecs(-now.time().msec());
}

void ClientCountdown::start(const QString &minutes)
{
    m_referenceTime = nowToTheSecond();
    m_start = m_referenceTime;
    m_lengthSeconds = toCount(Val(minutes) * SECONDS_PER_MINUTE);
}

void ClientCountdown::end()
{
    m_start.reset();
}

QString ClientCountdown::dateTimeText(const QDateTime &t)
{
    return QLocale::c().toString(t, u"M/d/yyyy h:mm:ss AP"_s);
}

QString ClientCountdown::startText() const
{
    return m_start ? dateTimeText(*m_start) : QString();
}

QString ClientCountdown::lengthMinutesText() const
{
    // Adding 0.0 turns a rounded -0 into 0.
    return QString::number(roundWhole(m_lengthSeconds / SECONDS_PER_MINUTE) + 0.0, 'f', 0);
}

qint64 ClientCountdown::elapsedSeconds() const
{
    // Between instants (seconds since the epoch): a daylight-saving or time-zone change moves
    // the local time of day, not the count.
    return m_start ? nowToTheSecond().toSecsSinceEpoch() - m_start->toSecsSinceEpoch() : 0;
}

void ClientCountdown::resetReferenceTime()
{
    m_referenceTime = nowToTheSecond();
}

} // namespace kuvclient
