#pragma once

#include "server/people/memberlookup.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace kuv {

// One login's password check on its way to a hash worker: the pure work, what is done with
// its verdict on the event loop, and what is done when it is dropped unchecked. `abandoned`
// is shared with the worker, which looks at it just before it hashes.
struct PasswordCheck {
    std::function<PasswordVerdict()> work;
    std::function<void(const PasswordVerdict &)> done;
    std::function<void()> skipped;
    // Goes before the checks without it: a station that has not just guessed wrong.
    bool first = false;
    std::shared_ptr<std::atomic_bool> abandoned = std::make_shared<std::atomic_bool>(false);
};
using PasswordCheckPtr = std::shared_ptr<PasswordCheck>;

// The logins' password checks between the request queue and the hash workers. At most as
// many checks are handed to the workers as there are workers; the rest wait here, those
// marked `first` before the others, each kind in the order it came. A check whose station
// hangs up is taken out at once (abandon()), or, once handed over, skipped by the worker
// before it hashes: a hash costs a third of a second and more, and nobody waits for its
// answer any more. At most MOST_WAITING checks wait; past that the oldest one not marked
// `first` is dropped unchecked (its station has waited longest and is the next to give up).
class PasswordCheckQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int MOST_WAITING = 256;

    explicit PasswordCheckQueue(QObject *parent = nullptr);

    // How many checks may be with the workers at once; by default the hash workers' number.
    void setMostRunning(int checks) { m_mostRunning = qMax(1, checks); }
    int mostRunning() const { return m_mostRunning; }

    // `check` is done (done or skipped) on a later turn of the event loop, never inside this call.
    void submit(const PasswordCheckPtr &check);
    // The check's station hung up: it is not hashed if that can still be helped, and is
    // skipped once it is out of the workers' hands (or at once, if it was still waiting).
    void abandon(const PasswordCheckPtr &check);

    int waiting() const { return int(m_waiting.size()); }
    int running() const { return m_running; }
    // How many checks were hashed, and how many were dropped unhashed, since the start.
    qint64 hashed() const { return m_hashed; }
    qint64 skipped() const { return m_skipped; }

private:
    void dispatch();
    void skipLater(const PasswordCheckPtr &check);
    void dropOneWaiting();
    PasswordCheckPtr takeNext();

    QList<PasswordCheckPtr> m_waiting;
    int m_running = 0;
    int m_mostRunning;
    qint64 m_hashed = 0;
    qint64 m_skipped = 0;
};

} // namespace kuv
