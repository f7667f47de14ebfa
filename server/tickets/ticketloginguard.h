#pragma once

#include <QHash>
#include <QList>
#include <QString>

class Clock;

namespace kuv {

// Guessing tickets from a station: after FAILURES wrong numbers or PINs from one address
// within WINDOW_MS, that address's ticket logins are refused for BLOCK_MS, right or wrong.
class TicketLoginGuard
{
public:
    static constexpr int FAILURES = 5;
    static constexpr qint64 WINDOW_MS = 10 * 60 * 1000;
    static constexpr qint64 BLOCK_MS = 5 * 60 * 1000;

    explicit TicketLoginGuard(const Clock &clock);

    bool blocked(const QString &address);

    // Counts a wrong number or PIN; true when this one blocks the address.
    bool fail(const QString &address);

private:
    qint64 nowMs() const;

    const Clock &m_clock;
    // The times (ms since the epoch) of each address's failures within the window.
    QHash<QString, QList<qint64>> m_failures;
    // Until when (ms since the epoch) each blocked address stays blocked.
    QHash<QString, qint64> m_blockedUntil;
};

} // namespace kuv
