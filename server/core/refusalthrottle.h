#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kuv {

// Keeps a flood of refusals from flooding the log: one line per key (a sender and a reason)
// per window, the next one saying how many were left out meanwhile. Keys not heard for a
// while are forgotten, so a flood from many senders does not grow it for ever.
class RefusalThrottle
{
public:
    static constexpr qint64 WINDOW_MS = 10000;
    // Beyond this many keys, those whose window has passed are forgotten.
    static constexpr int KEYS_KEPT = 4096;

    explicit RefusalThrottle(qint64 windowMs = WINDOW_MS, int keysKept = KEYS_KEPT)
        : m_windowMs(windowMs)
        , m_keysKept(keysKept)
    {
    }

    // Whether a refusal for `key` at `nowMs` (a monotonic clock) is to be logged: the
    // refusals left out since its last line, or nothing when this one is left out too.
    std::optional<int> admit(const QString &key, qint64 nowMs);

private:
    struct Entry {
        qint64 loggedAtMs = 0;
        int leftOut = 0;
    };
    void forgetOld(qint64 nowMs);

    qint64 m_windowMs;
    int m_keysKept;
    QHash<QString, Entry> m_entries;
    std::optional<qint64> m_sweptAtMs;
};

// " (N more left out)" for a throttled line, empty when none were.
QString leftOutText(int leftOut);

} // namespace kuv
