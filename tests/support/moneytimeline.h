#pragma once

// What the server bills beside what each station shows, sampled a few times a second while
// a whole-program test runs: the seconds a station was billed while it showed its lock
// screen, and the seconds it could be used while nobody was billed for it.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

struct StationMoment {
    bool shownInUse = false; // the station's screen is open
    bool billed = false;     // the server counts a usage on it
};

struct MoneyGap {
    double billedWhileLockedSeconds = 0;
    double usableUnbilledSeconds = 0;
};

class MoneyTimeline
{
public:
    static constexpr int SAMPLE_MS = 200;
    using Sampler = std::function<QHash<QString, StationMoment>()>;

    explicit MoneyTimeline(Sampler sampler)
        : m_sampler(std::move(sampler))
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(SAMPLE_MS);
        sample();
    }

    qint64 nowMs() const { return m_clock.elapsed(); }

    // The gap of `station` between two moments of nowMs(); to < 0: until now.
    MoneyGap gap(const QString &station, qint64 fromMs, qint64 toMs = -1) const
    {
        MoneyGap gap;
        for (qsizetype i = 0; i + 1 < m_samples.size(); ++i) {
            const qint64 begin = qMax(m_samples.at(i).atMs, fromMs);
            const qint64 end = toMs < 0 ? m_samples.at(i + 1).atMs : qMin(m_samples.at(i + 1).atMs, toMs);
            if (end <= begin)
                continue;
            const StationMoment moment = m_samples.at(i).stations.value(station);
            const double seconds = double(end - begin) / 1000.0;
            if (moment.billed && !moment.shownInUse)
                gap.billedWhileLockedSeconds += seconds;
            else if (!moment.billed && moment.shownInUse)
                gap.usableUnbilledSeconds += seconds;
        }
        return gap;
    }

private:
    struct Sample {
        qint64 atMs;
        QHash<QString, StationMoment> stations;
    };

    void sample() { m_samples.append(Sample{nowMs(), m_sampler()}); }

    Sampler m_sampler;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<Sample> m_samples;
};
