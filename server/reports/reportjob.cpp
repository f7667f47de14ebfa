/*
 * Runs a report's work on a small thread pool and brings its progress and end back to the job's
 * own thread. start() gives the worker copies of the work and the address and a share of the
 * State; the worker writes its counters there and its answer into a promise. On the job's thread a
 * timer polls the counters and a future watcher calls end(), so the worker never touches the job
 * itself.
 */
#include "server/reports/reportjob.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcReports, "kuv.reports")

constexpr int PROGRESS_INTERVAL_MS = 100;

const char *outcomeWord(ReportJob::Outcome outcome)
{
    switch (outcome) {
    case ReportJob::Outcome::Done:
        return "done";
    case ReportJob::Outcome::Failed:
        return "failed";
    case ReportJob::Outcome::Cancelled:
        break;
    }
    return "cancelled";
}
constexpr int MOST_WORKERS = 2;

} // namespace

// What the job and its work share; the work keeps it alive when the job has gone.
struct ReportJob::State : ReportProgress {
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    QMutex mutex;
    bool begun = false; // the work has begun, under mutex
    bool dropped = false; // the job went before it began, under mutex

    bool cancelled() const override { return stop; }
    void advanced(int doneSteps, int totalSteps) override
    {
        // The total is written first and tellProgress() reads it last, so new done steps are not
        // shown against an older total.
        total = totalSteps;
        done = doneSteps;
    }
};

QThreadPool &ReportJob::workers()
{
    static QThreadPool pool;
    static const bool sized = [] {
        // Half the cores, at least one and at most two threads: 2 cores give 1, 8 cores give 2.
        pool.setMaxThreadCount(std::min(MOST_WORKERS, std::max(1, QThread::idealThreadCount() / 2)));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Only the address is kept, because a Qt database connection may be used only in the thread that
// made it.
ReportJob::ReportJob(const QSqlDatabase &cafe, Work work, QObject *parent)
    : QObject(parent)
    , m_address(DatabaseAddress::of(cafe))
    , m_work(std::move(work))
{
    m_progressTimer.setInterval(PROGRESS_INTERVAL_MS);
    connect(&m_progressTimer, &QTimer::timeout, this, &ReportJob::tellProgress);
}

ReportJob::ReportJob(Work work, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
{
    m_progressTimer.setInterval(PROGRESS_INTERVAL_MS);
    connect(&m_progressTimer, &QTimer::timeout, this, &ReportJob::tellProgress);
}

ReportJob::~ReportJob()
{
    if (!m_running)
        return;
    {
        const QMutexLocker lock(&m_state->mutex);
        m_state->stop = true;
        // Decided under the mutex the worker also takes before it begins: either the work is
        // dropped without waiting, or it has begun and is waited for below.
        if (!m_state->begun) {
            m_state->dropped = true;
            return;
        }
    }
    m_future.waitForFinished();
}

void ReportJob::start()
{
    if (m_running)
        return;
    m_running = true;
    // A fresh State for each run, so an earlier cancel does not stop this one.
    m_state = std::make_shared<State>();
    auto promise = std::make_shared<QPromise<QString>>();
    m_future = promise->future();
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        end();
    });
    promise->start();
    // Set after the connect, so that the end of very short work is not missed.
    watcher->setFuture(m_future);
    qCInfo(lcReports).noquote() << "report job started:" << objectName();
    m_clock.start();
    workers().start([state = m_state, promise, address = m_address, work = m_work] {
        {
            const QMutexLocker lock(&state->mutex);
            state->begun = !state->dropped;
        }
        // Stays the answer when the work was dropped or stopped before it began.
        QString why = QLatin1String(REPORT_CANCELLED);
        if (state->begun && !state->stop && !address) {
            why = work(QSqlDatabase(), *state);
        } else if (state->begun && !state->stop) {
            // Opened and closed on the worker, around the work alone.
            const ReaderConnection connection(*address);
            why = connection.isOpen() ? work(connection.db(), *state)
                                      : QStringLiteral("the database could not be opened: ") + connection.error();
        }
        promise->addResult(why);
        promise->finish();
    });
    m_progressTimer.start();
}

void ReportJob::cancel()
{
    if (m_running)
        m_state->stop = true;
}

void ReportJob::tellProgress()
{
    const int done = m_state->done;
    const int total = m_state->total;
    if (done == m_toldDone && total == m_toldTotal)
        return;
    m_toldDone = done;
    m_toldTotal = total;
    Q_EMIT progressed(done, total);
}

void ReportJob::end()
{
    m_progressTimer.stop();
    m_running = false;
    const QString why = m_future.resultCount() > 0 ? m_future.result() : QLatin1String(REPORT_CANCELLED);
    // A job cancelled is cancelled, even when its work had just come to its end.
    const Outcome outcome = (m_state->stop || why == QLatin1String(REPORT_CANCELLED)) ? Outcome::Cancelled
        : why.isEmpty()                                                               ? Outcome::Done
                                                                                      : Outcome::Failed;
    qCInfo(lcReports).noquote() << "report job" << outcomeWord(outcome) << "after" << m_clock.elapsed()
                                << "ms:" << objectName();
    // Comes last, with m_running already false, so a slot may start the job again.
    Q_EMIT finished(outcome, why);
}

} // namespace kuv
