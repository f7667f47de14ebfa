#include "server/comms/passwordcheckqueue.h"

#include "server/core/hashworkers.h"

#include <QLoggingCategory>
#include <QTimer>

#include <optional>

namespace kuv {

Q_LOGGING_CATEGORY(lcPasswordChecks, "kuv.requests.checks")

PasswordCheckQueue::PasswordCheckQueue(QObject *parent)
    : QObject(parent)
    , m_mostRunning(qMax(1, HashWorkers::pool().maxThreadCount()))
{
}

void PasswordCheckQueue::submit(const PasswordCheckPtr &check)
{
    if (m_waiting.size() >= MOST_WAITING)
        dropOneWaiting();
    m_waiting.append(check);
    dispatch();
}

void PasswordCheckQueue::abandon(const PasswordCheckPtr &check)
{
    check->abandoned->store(true);
    if (m_waiting.removeOne(check))
        skipLater(check);
}

// Past the bound the oldest check not marked `first` goes; when every one is, the oldest.
void PasswordCheckQueue::dropOneWaiting()
{
    qsizetype victim = 0;
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (!m_waiting.at(i)->first) {
            victim = i;
            break;
        }
    }
    const PasswordCheckPtr dropped = m_waiting.takeAt(victim);
    qCWarning(lcPasswordChecks) << "more than" << MOST_WAITING << "password checks waiting: the oldest is dropped";
    skipLater(dropped);
}

PasswordCheckPtr PasswordCheckQueue::takeNext()
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i)->first)
            return m_waiting.takeAt(i);
    }
    return m_waiting.isEmpty() ? nullptr : m_waiting.takeFirst();
}

void PasswordCheckQueue::dispatch()
{
    while (m_running < m_mostRunning) {
        const PasswordCheckPtr check = takeNext();
        if (!check)
            return;
        ++m_running;
        HashWorkers::run<std::optional<PasswordVerdict>>(
            this,
            [work = check->work, abandoned = check->abandoned]() -> std::optional<PasswordVerdict> {
                if (abandoned->load())
                    return std::nullopt;
                return work();
            },
            [this, check](const std::optional<PasswordVerdict> &verdict) {
                --m_running;
                if (verdict)
                    ++m_hashed;
                if (verdict && !check->abandoned->load()) {
                    check->done(*verdict);
                } else {
                    ++m_skipped;
                    check->skipped();
                }
                dispatch();
            });
    }
}

void PasswordCheckQueue::skipLater(const PasswordCheckPtr &check)
{
    ++m_skipped;
    QTimer::singleShot(0, this, [check] { check->skipped(); });
}

} // namespace kuv
