#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Clock;

namespace kuvclient {

// The station's own count of the minutes it was given, and the reference time that the
// clock watchdog compares the clock with. Times are taken from the clock to the second.
class ClientCountdown
{
public:
    explicit ClientCountdown(const Clock &clock);

    // StartCountdown: the countdown starts now with the number at the start of `minutes`
    // (no number: 0) times 60 seconds, rounded to a whole number, halves to even, and held
    // within a 32-bit count. The reference time moves to now.
    void start(const QString &minutes);
    // The countdown start becomes empty.
    void end();

    bool isRunning() const { return m_start.has_value(); }
    // The countdown start as the lock screen shows it ("12/13/2026 1:05:09 PM"); "" when
    // no countdown runs.
    QString startText() const;
    qint32 lengthSeconds() const { return m_lengthSeconds; }
    // The length in whole minutes, halves to even, as "Minutes Set :" shows it.
    QString lengthMinutesText() const;
    // Whole seconds from the countdown start to now; 0 when no countdown runs.
    qint64 elapsedSeconds() const;

    QDateTime referenceTime() const { return m_referenceTime; }
    void resetReferenceTime();

    // The form of the countdown start text.
    static QString dateTimeText(const QDateTime &t);

private:
    QDateTime nowToTheSecond() const;

    const Clock &m_clock;
    std::optional<QDateTime> m_start;
    qint32 m_lengthSeconds = 0;
    QDateTime m_referenceTime;
};

} // namespace kuvclient
