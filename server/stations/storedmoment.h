#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <optional>
#include <utility>

namespace kuv {

// The rules by which a stored local time names instants: the machine's local time, which the
// clock that wrote it used, or a given zone.
class LocalZone
{
public:
    LocalZone() = default;
    explicit LocalZone(QTimeZone zone)
        : m_zone(std::move(zone))
    {
    }

    // The offset from UTC in seconds in force at `instant` (seconds since the epoch).
    int offsetAt(qint64 instant) const;

private:
    std::optional<QTimeZone> m_zone;
};

// A moment as the PC table stores it ("yyyy-MM-dd HH:mm:ss", local time) and the instant it
// names, in seconds since the epoch. Elapsed time is always taken between instants, never
// between local readings, so a daylight-saving change neither adds nor loses an hour.
//
// A local time in the hour that is repeated when the clocks go back names two instants; one
// in the hour that is skipped when they go forward names none, and is read by the offset in
// force before the change (as a clock that had not yet moved would have meant it).
struct StoredMoment {
    QString text;
    qint64 earliest = 0; // the instant; in the repeated hour, the first of the two
    qint64 latest = 0;   // equal to earliest except in the repeated hour

    bool ambiguous() const { return earliest != latest; }

    // A reading of the clock: its text in its own time, its one instant.
    static StoredMoment of(const QDateTime &when);
    // Nothing for a value that is not a stored moment. The text is local time in `zone`.
    static std::optional<StoredMoment> read(const QVariant &stored,
                                            const LocalZone &zone = LocalZone());
};

// Whole seconds from `since` to `now`, negative while the clock is behind `since`. Of the
// two instants of a moment in the repeated hour the later one is taken unless it lies ahead
// of `now` or would count less than `counted`, the seconds an earlier reading already
// counted from that moment (the USED of the previous tick): a usage started in the first
// pass of the hour goes on counting from there after the clocks have gone back.
qint64 elapsedSeconds(const StoredMoment &since, const StoredMoment &now, qint64 counted = 0);

} // namespace kuv
