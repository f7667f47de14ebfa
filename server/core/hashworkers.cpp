#include "server/core/hashworkers.h"

#include <QThread>

namespace kuv {

namespace {

// Argon2's passes over 64 MiB are bound by the memory more than by the cores: more batch
// workers make a batch of 100 PINs hardly faster (3.5 s with two, 3.2 s with four) and slow a
// login's check beside them from 30 ms to 200 ms longer (ticket_batch_benchmark).
constexpr int BATCH_WORKERS = 2;

QThreadPool *madePool(int threads)
{
    auto *made = new QThreadPool;
    made->setMaxThreadCount(qMax(1, threads));
    // A worker stays for the next login rather than being made anew each time.
    made->setExpiryTimeout(-1);
    return made;
}

} // namespace

QThreadPool &HashWorkers::pool(Lane lane)
{
    static QThreadPool *checks = madePool(QThread::idealThreadCount());
    static QThreadPool *batches = madePool(BATCH_WORKERS);
    return lane == Lane::Batch ? *batches : *checks;
}

} // namespace kuv
