#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Clock;

namespace kuv {

// How many wrong passwords a key (an address, a member's name) may give before its refusals
// are held back: the first FREE_FAILURES within WINDOW_MS cost nothing; each one after that
// holds its refusal twice as long as the one before, from FIRST_HOLD_MS up to LONGEST_HOLD_MS.
// Guessing slows down while a correct login, which is never held, goes through at once.
class FailureBudget
{
public:
    static constexpr int FREE_FAILURES = 5;
    static constexpr qint64 WINDOW_MS = 10 * 60 * 1000;
    static constexpr int FIRST_HOLD_MS = 1000;
    // Below the ten seconds a station waits for its reply, so a person who mistyped still
    // sees the refusal.
    static constexpr int LONGEST_HOLD_MS = 8000;

    struct Limits {
        int freeFailures = FREE_FAILURES;
        qint64 windowMs = WINDOW_MS;
        int firstHoldMs = FIRST_HOLD_MS;
        int longestHoldMs = LONGEST_HOLD_MS;
    };

    explicit FailureBudget(const Clock &clock);

    // Tests shorten the holds.
    void setLimits(const Limits &limits) { m_limits = limits; }

    // The keys a failed login counts against, the same at every door: the address it came
    // from and the name it tried as the lookups compare it (spaces and tabs around it
    // dropped, letter case folded), so neither a variant nor another door is a fresh budget.
    static QStringList keysFor(const QString &address, const QString &name);

    // Counts one failure against each key and returns how long its refusal is held (ms): the
    // longest that any of the keys has earned, 0 while all are within their free failures.
    int fail(const QStringList &keys);

private:
    int count(const QString &key, qint64 now);
    void forgetOld(qint64 now);

    const Clock &m_clock;
    Limits m_limits;
    // The times (ms since the epoch) of each key's failures within the window, oldest first.
    QHash<QString, QList<qint64>> m_failures;
    qint64 m_lastSweep = 0;
};

} // namespace kuv
