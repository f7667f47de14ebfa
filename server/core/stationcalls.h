#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class Clock;

namespace kuv {

// The stations whose customers have called the staff ("Call staff" on the station) and are
// still waiting for somebody: the console highlights their rows and the web station page
// marks them until an operator acknowledges the call. Kept apart from STATUS, which the
// station operations read and write. A station's calls count at most once a minute, so a
// customer cannot make the console ring on and on. Held in memory: a call is a moment's
// matter, not café history.
class StationCalls : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MIN_INTERVAL_SECONDS = 60;

    enum class Outcome { Noted, TooSoon };

    explicit StationCalls(const Clock &clock, QObject *parent = nullptr);

    // A call from the station `pcNo` (its PCNO): noted, unless the last call of that station
    // came less than a minute ago.
    Outcome call(const QString &pcNo);
    // The staff have seen to the station; false when it was not calling.
    bool acknowledge(const QString &pcNo);
    bool isCalling(const QString &pcNo) const;
    QStringList calling() const;

Q_SIGNALS:
    void changed();

private:
    static QString keyOf(const QString &pcNo);

    const Clock &m_clock;
    QHash<QString, QDateTime> m_lastCall;
    QHash<QString, QDateTime> m_waiting;
};

} // namespace kuv
