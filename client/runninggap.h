#pragma once

#include <QElapsedTimer>

#include <optional>

namespace kuvclient {

// Notices that the program did not run for a while: a tick of a regular timer that comes far
// later than the one before (the process was stopped, SIGSTOP, and continued). Measured on
// the monotonic clock, which goes on while the process is stopped and which nobody sets.
class RunningGap
{
public:
    // A gap longer than this is more than a busy event loop.
    static constexpr qint64 NOTICED_AFTER_MS = 3000;

    RunningGap();

    // To be called on every tick: the milliseconds since the last tick when they exceed
    // NOTICED_AFTER_MS, else nothing.
    std::optional<qint64> tick();

private:
    QElapsedTimer m_sinceLastTick;
};

} // namespace kuvclient
