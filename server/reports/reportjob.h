#pragma once

#include "server/reports/readerconnection.h"
#include "server/reports/reportprogress.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace kuv {

// The slow part of a report (reading its rows, laying out its pages) as a job off the event
// loop: the work runs on a report worker with a connection of its own to the café database,
// and the job tells its progress and its end on the thread that made it, in later turns of
// that thread's event loop. A job can be cancelled; the work stops at its next row or page.
// A job that goes while its work runs cancels it and waits for that stop, so the work never
// outlives what it was made for (a quitting server, a closed console); work that has not
// begun is dropped. The server's log tells when a job starts and ends, under the job's
// objectName.
class ReportJob : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker with the worker's own connection: empty when it succeeded, else why
    // it did not (REPORT_CANCELLED when `progress` asked it to stop).
    using Work = std::function<QString(const QSqlDatabase &db, ReportProgress &progress)>;

    enum class Outcome { Done, Failed, Cancelled };

    ReportJob(const QSqlDatabase &cafe, Work work, QObject *parent = nullptr);
    // A job that needs no database (laying out or printing a report already read): its work
    // gets an invalid connection.
    explicit ReportJob(Work work, QObject *parent = nullptr);
    ~ReportJob() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }

    // The pool the reports' work runs on: a few threads of its own, so a report neither waits
    // for password checks nor holds them up.
    static QThreadPool &workers();

Q_SIGNALS:
    // `done` of `total` steps so far; `total` 0 while it is not known.
    void progressed(int done, int total);
    void finished(kuv::ReportJob::Outcome outcome, const QString &error);

private:
    struct State;

    void tellProgress();
    void end();

    std::optional<DatabaseAddress> m_address;
    Work m_work;
    std::shared_ptr<State> m_state;
    QFuture<QString> m_future;
    QTimer m_progressTimer;
    QElapsedTimer m_clock;
    bool m_running = false;
    int m_toldDone = -1;
    int m_toldTotal = -1;
};

} // namespace kuv
