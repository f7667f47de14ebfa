#pragma once

#include <QString>
#include <QtGlobal>

namespace kuvclient {

// What the corner window of a station in use says about its time: the time left of the
// countdown as H:MM, or for an open-ended usage the time used so far; and
// the warnings at 5 and at 1 minute left. Pure arithmetic on the countdown's seconds.
class TimeLeft
{
public:
    // A countdown of this many minutes or more has no end: its time used is shown instead.
    // The server opens a walk-in's open time with 9999 minutes (a member's with 999999) and
    // gives back what is left of them after a pause or a restart; no café sells 150 hours.
    static constexpr qint64 OPEN_ENDED_MINUTES = 9000;
    static constexpr qint64 FIRST_WARNING_SECONDS = 5 * 60;
    static constexpr qint64 LAST_WARNING_SECONDS = 60;

    enum class Kind { Left, Used };
    enum class Warning { None, FiveMinutes, OneMinute };

    Kind kind = Kind::Left;
    // "H:MM": time left rounded up to the minute (it reads 0:00 only once the time is
    // over), time used rounded down.
    QString clock;
    Warning warning = Warning::None;

    // The reading of a countdown of `lengthSeconds` after `elapsedSeconds`.
    static TimeLeft of(qint64 lengthSeconds, qint64 elapsedSeconds);
    // Whole minutes as H:MM; negative minutes read 0:00.
    static QString hoursMinutes(qint64 minutes);

    bool operator==(const TimeLeft &) const = default;
};

// Tells each warning once per usage, as the time left first falls to it: a usage that
// starts with 3 minutes gets the 5-minute warning at once and the 1-minute one later, and a
// clock moved past both at once gets only the last.
class TimeLeftWarnings
{
public:
    // The warning to give now for this reading, or None.
    TimeLeft::Warning next(const TimeLeft &reading);
    // A new usage: every warning may come again.
    void reset() { m_given = TimeLeft::Warning::None; }

private:
    TimeLeft::Warning m_given = TimeLeft::Warning::None;
};

} // namespace kuvclient
