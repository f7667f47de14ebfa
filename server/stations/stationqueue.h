#pragma once

#include <QHash>
#include <QList>

#include <functional>

namespace kuv {

// Keeps the operations on a station in order while a job (a transfer until its START has
// gone) holds it: an operation on a held station waits in line and is carried out, in the
// order it came, once the job lets go; an operation on a free station runs at once. An
// operation that waits behind another on the same station waits too, so no operation
// overtakes one that came before it.
class StationQueue
{
public:
    using Work = std::function<void()>;

    enum class Ran { Now, Queued };

    // When one of `stations` is held or has work waiting, `work` waits in line and true is
    // returned; otherwise nothing is queued and the caller carries the operation out at once.
    bool queueIfBusy(const QList<qint64> &stations, Work work);

    // The station is held by a job or has work waiting for it.
    bool busy(qint64 station) const;

    // A job holds the stations until it releases them; a station held twice is free after
    // both releases.
    void hold(const QList<qint64> &stations);
    // Lets the stations go and carries out the waiting work whose stations are all free now,
    // in order. Work that holds stations again (a transfer that waited) keeps what comes
    // after it on those stations waiting.
    void release(const QList<qint64> &stations);

    qsizetype waiting() const { return m_waiting.size(); }

private:
    struct Waiting {
        QList<qint64> stations;
        Work work;
    };

    bool held(qint64 station) const { return m_holds.value(station) > 0; }
    void runWaiting();

    QHash<qint64, int> m_holds;
    QList<Waiting> m_waiting;
    bool m_running = false;
};

} // namespace kuv
