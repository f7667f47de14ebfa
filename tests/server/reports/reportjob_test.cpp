// A report job runs its work on a report worker with a connection of its own, tells its
// progress and its end on the thread that made it, can be cancelled, and never outlives its
// owner: the work of a job that goes is stopped and waited for, or dropped before it begins.

#include "server/core/db/sqlrunner.h"
#include "server/reports/reportjob.h"
#include "support/tempcafe.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace kuv;
namespace {

// An upper limit in milliseconds. The waits end as soon as their signal or permit arrives, so the
// full time is spent only when something goes wrong.
constexpr int WAIT_MS = 20000;

// Shared by the test and the work through a shared_ptr, so it lives until both have let go. The
// connection, thread and stations are written on the worker and read by the test only after
// finished has arrived.
struct Seen {
    std::atomic<bool> ran{false};
    QString connection;
    QThread *thread = nullptr;
    int stations = -1;
};

TEST(ReportJob, TheWorkReadsThroughAConnectionOfItsOwnOnAnotherThread)
{
    TempCafe cafe;
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("INSERT INTO PC (PCNO, IP) VALUES ('PC1', '127.0.0.5')")));
    auto seen = std::make_shared<Seen>();
    ReportJob job(cafe.db(), [seen](const QSqlDatabase &db, ReportProgress &) {
        seen->connection = db.connectionName();
        seen->thread = QThread::currentThread();
        auto count = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM PC"));
        // The -1 keeps a failed query apart from an empty table, which would give 0.
        seen->stations = count && count->next() ? count->value(0).toInt() : -1;
        return QString();
    });
    QSignalSpy finished(&job, &ReportJob::finished);
    job.start();
    EXPECT_TRUE(job.isRunning());
    // The wait runs this thread's event loop, so the job can tell its end here while the work runs
    // elsewhere.
    ASSERT_TRUE(finished.wait(WAIT_MS));
    EXPECT_EQ(finished.first().at(0).value<ReportJob::Outcome>(), ReportJob::Outcome::Done);
    EXPECT_FALSE(job.isRunning());
    EXPECT_NE(seen->connection, cafe.connectionName());
    EXPECT_NE(seen->thread, QThread::currentThread());
    EXPECT_EQ(seen->stations, 1);
}

TEST(ReportJob, FailedWorkTellsWhyAndCancelledWorkSaysSo)
{
    TempCafe cafe;
    // The string the work returns decides the outcome: an empty one means Done, as in the test
    // above, and this one means Failed and comes along as the signal's second argument.
    ReportJob failing(cafe.db(), [](const QSqlDatabase &, ReportProgress &) { return QStringLiteral("no rows"); });
    QSignalSpy failed(&failing, &ReportJob::finished);
    failing.start();
    ASSERT_TRUE(failed.wait(WAIT_MS));
    EXPECT_EQ(failed.first().at(0).value<ReportJob::Outcome>(), ReportJob::Outcome::Failed);
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("no rows"));

    // The work releases this as its first step, so the cancel below meets work that is running and
    // not work still waiting in the queue.
    auto begun = std::make_shared<QSemaphore>();
    ReportJob endless(cafe.db(), [begun](const QSqlDatabase &, ReportProgress &progress) {
        begun->release();
        while (!progress.cancelled())
            QThread::yieldCurrentThread();
        return QString::fromLatin1(REPORT_CANCELLED);
    });
    QSignalSpy cancelled(&endless, &ReportJob::finished);
    endless.start();
    ASSERT_TRUE(begun->tryAcquire(1, WAIT_MS));
    endless.cancel();
    ASSERT_TRUE(cancelled.wait(WAIT_MS));
    EXPECT_EQ(cancelled.first().at(0).value<ReportJob::Outcome>(), ReportJob::Outcome::Cancelled);
}

TEST(ReportJob, ProgressIsToldWhileTheWorkRuns)
{
    TempCafe cafe;
    auto release = std::make_shared<QSemaphore>();
    // After telling 3 of 7 the work holds itself open until the test releases it, which lets the
    // test see the progress while finished is still empty. The limit on the wait frees the worker
    // even if the test gives up early.
    ReportJob job(cafe.db(), [release](const QSqlDatabase &, ReportProgress &progress) {
        progress.advanced(3, 7);
        release->tryAcquire(1, WAIT_MS);
        return QString();
    });
    QSignalSpy progressed(&job, &ReportJob::progressed);
    QSignalSpy finished(&job, &ReportJob::finished);
    job.start();
    ASSERT_TRUE(progressed.wait(WAIT_MS));
    EXPECT_EQ(progressed.first(), (QVariantList{3, 7}));
    EXPECT_TRUE(finished.isEmpty());
    release->release();
    EXPECT_TRUE(finished.wait(WAIT_MS));
}

TEST(ReportJob, AJobThatGoesStopsItsWorkAndWaitsForIt)
{
    TempCafe cafe;
    auto begun = std::make_shared<QSemaphore>();
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    {
        // The job lives only in this block, so its destructor runs while the work is still
        // looping.
        ReportJob job(cafe.db(), [begun, stopped](const QSqlDatabase &, ReportProgress &progress) {
            begun->release();
            while (!progress.cancelled())
                QThread::yieldCurrentThread();
            *stopped = true;
            return QString::fromLatin1(REPORT_CANCELLED);
        });
        job.start();
        ASSERT_TRUE(begun->tryAcquire(1, WAIT_MS));
    }
    // Read straight after the destructor, with no wait between. The work sets the flag only once
    // it sees the cancel, so true shows that it was both told to stop and waited for.
    EXPECT_TRUE(*stopped);
}

TEST(ReportJob, WorkThatHasNotBegunWhenItsJobGoesIsDropped)
{
    TempCafe cafe;
    // Every worker busy, so the job's work waits in the queue.
    const int workers = ReportJob::workers().maxThreadCount();
    // The first semaphore keeps the workers busy, the second counts those that have started.
    // Taking all the permits at once succeeds only when every worker is held: with 4 workers,
    // after the fourth release.
    auto hold = std::make_shared<QSemaphore>();
    auto holding = std::make_shared<QSemaphore>();
    for (int i = 0; i < workers; ++i)
        ReportJob::workers().start([hold, holding] {
            holding->release();
            hold->tryAcquire(1, WAIT_MS);
        });
    ASSERT_TRUE(holding->tryAcquire(workers, WAIT_MS));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        ReportJob job(cafe.db(), [ran](const QSqlDatabase &, ReportProgress &) {
            *ran = true;
            return QString();
        });
        job.start();
    }
    // Frees the workers and lets the pool run empty before the flag is read, since work wrongly
    // left in the queue would have set it by then.
    hold->release(workers);
    ReportJob::workers().waitForDone(WAIT_MS);
    EXPECT_FALSE(*ran);
}

TEST(ReportJob, ADatabaseThatCannotBeOpenedAgainFailsTheJob)
{
    QSqlDatabase gone = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("report-job-gone"));
    // With mode=rw SQLite opens an existing file and never creates one, so opening fails in a
    // folder that does not exist.
    gone.setDatabaseName(QStringLiteral("file:/nonexistent-folder/kuv.db?mode=rw"));
    gone.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    {
        ReportJob job(gone, [](const QSqlDatabase &, ReportProgress &) { return QString(); });
        QSignalSpy finished(&job, &ReportJob::finished);
        job.start();
        ASSERT_TRUE(finished.wait(WAIT_MS));
        EXPECT_EQ(finished.first().at(0).value<ReportJob::Outcome>(), ReportJob::Outcome::Failed);
        EXPECT_TRUE(finished.first().at(1).toString().startsWith(QStringLiteral("the database could not be opened")));
    }
    // Qt wants no handle left on a connection when it is removed. The job and its spy went with
    // the block above, and this lets go of the last one held here.
    gone = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("report-job-gone"));
}

} // namespace
