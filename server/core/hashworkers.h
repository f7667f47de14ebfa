#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

// Password hashes are made and checked on a pool of their own with as many workers as the
// machine has cores, so that a hash (a third of a second and more) never holds the event
// loop and the checks of several stations run side by side. The work handed over is pure:
// it gets copies of what it needs and touches no database, socket or widget. libsodium may
// be called from any thread.
namespace HashWorkers {

QThreadPool &pool();

// Runs `work` on the pool and hands its result to `done` on `receiver`'s thread, on a turn of
// that thread's event loop; nothing is handed over once `receiver` is gone.
template<typename Result>
void run(QObject *receiver, std::function<Result()> work, std::function<void(const Result &)> done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool().start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    future.then(receiver, [done = std::move(done)](const Result &result) { done(result); });
}

} // namespace HashWorkers
