#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace kuv {

// Password hashes are made and checked on a pool of their own with as many workers as the
// machine has cores, so that a hash (a third of a second and more) never holds the event
// loop and the checks of several stations run side by side. The work handed over is pure:
// it gets copies of what it needs and touches no database, socket or widget. libsodium may
// be called from any thread.
namespace HashWorkers {

// The pool a hash is made on.
enum class Lane {
    // Somebody waits for it (a login, a password change): on the workers of as many cores.
    Check,
    // Many at once that no station waits for (a ticket batch's PINs): on two workers of their
    // own, so that a login's check never queues behind them and finds the machine free
    // enough while they run.
    Batch,
};

QThreadPool &pool(Lane lane = Lane::Check);

// Runs `work` on the pool and hands its result to `done` on `receiver`'s thread, always on a
// later turn of that thread's event loop (never inside this call, however fast the work);
// nothing is handed over once `receiver` is gone.
template<typename Result>
void run(QObject *receiver, std::function<Result()> work, std::function<void(const Result &)> done,
         Lane lane = Lane::Check)
{
    auto promise = std::make_shared<QPromise<Result>>();
    // The watcher posts its signal as an event; it goes with the receiver, and so does that event.
    auto *watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            done(watcher->future().result());
    });
    promise->start();
    watcher->setFuture(promise->future());
    pool(lane).start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace HashWorkers

} // namespace kuv
