// How long an unattended server takes from its start to listening, on a café of 500
// stations (every other one in use) and 100,000 usage records, and how much memory it holds
// then. `kuv --headless` (the café core alone) is measured beside `kuvconsole --headless`
// (the same server building its console's widgets unseen, as every server did before the
// core stood on its own).
//
// Run: headless_start_benchmark [rounds]. For each program it prints the median and the
// slowest start (milliseconds, from the start of the process to its "kuv: started" line,
// which follows the listeners' start) and the median resident memory (VmRSS, KiB) then. The
// ports are those of a free port offset found first (KUV_PORT_OFFSET), so the benchmark runs
// beside anything else. Beside each, its floor in the same run: the same program ending
// at once on a program folder that does not exist (the process, its libraries and Qt, no café).

#include "common/ctlreg.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/serverregistry.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "support/listenerports.h"
#include "upgrade/cafecreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace kuv;
using namespace kuvupgrade;

namespace {

constexpr int STATIONS = 500;
constexpr int USAGE_RECORDS = 100000;
constexpr int DEFAULT_ROUNDS = 15;

bool fillStations(const QSqlDatabase &db)
{
    for (int i = 0; i < STATIONS; ++i) {
        const bool inUse = i % 2 == 0;
        const Result<void> inserted = runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP, START, SETMIN, STATUS, "
                                             "RATEPERHOUR) VALUES (?, ?, ?, 600, ?, 20)"),
                          {QStringLiteral("PC%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                           QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250),
                           inUse ? QVariant(QStringLiteral("2026-12-15 10:00:00")) : QVariant(),
                           inUse ? QStringLiteral("STARTED") : QStringLiteral("STOP")});
        if (!inserted) {
            std::fprintf(stderr, "station: %s\n", qPrintable(inserted.error()));
            return false;
        }
    }
    return true;
}

bool fillUsageRecords(const QSqlDatabase &db)
{
    QSqlQuery insert(db);
    // The statement is prepared once and run for each record. After exec() the next addBindValue()
    // starts again at the first placeholder, so the two calls must keep the order PCNO, START.
    insert.prepare(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, "
                                  "RATEPERHOUR, AMOUNT, PAID, ADMIN, MEMBER) "
                                  "VALUES (?, ?, 60, 0.3333, 20, 20, 1, 'admin', 'Anonymous')"));
    // Records start five minutes apart, so 100,000 of them cover about 347 days and end around 14
    // December 2026, before the start time of the stations in use.
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < USAGE_RECORDS; ++i) {
        // The remainder deals the records out in turn, which gives each of the 500 stations 200 of
        // them.
        insert.addBindValue(QStringLiteral("PC%1").arg(i % STATIONS + 1, 3, 10, QLatin1Char('0')));
        insert.addBindValue(first.addSecs(qint64(i) * 300).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!insert.exec()) {
            std::fprintf(stderr, "usage record: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return true;
}

bool makeCafe(const QString &folder)
{
    const CreateResult created = createCafeDatabase(folder, QStringLiteral("bench-admin"));
    if (!created.ok)
        return false;
    ctlReg registry(ctlReg::defaultFilePath(folder));
    ServerRegistry::write(registry, ServerRegistry::SERVER_IP, QStringLiteral("127.0.0.1"));
    bool filled = false;
    {
        QString error;
        const QSqlDatabase db = openSqliteDatabase(QStringLiteral("bench-fill"), created.databasePath, &error);
        // One transaction spans both fills, since SQLite would otherwise commit each of the
        // 100,500 inserts on its own. The commit stands last in the && chain, so a failed fill
        // never reaches it.
        SqlTransaction transaction(db);
        filled = fillStations(db) && fillUsageRecords(db) && transaction.commit();
    }
    // The inner block has ended by now and destroyed the transaction and the handle. Qt wants no
    // QSqlDatabase object left on a connection when it is removed.
    closeDatabase(QStringLiteral("bench-fill"));
    return filled;
}

// Gives -1 when the process has no readable status file or the file has no VmRSS line.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of zero, so the whole content is read at once instead of
    // relying on the size to find the end.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A negative startMs marks a server that never reported its start. A round can have a valid start
// time and still hold -1 for the memory.
struct Round {
    double startMs = -1;
    qint64 rssKiB = -1;
};

Round runOnce(const QString &program, const QString &folder)
{
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.setReadChannel(QProcess::StandardError);
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    server.start(program, {QStringLiteral("--home"), folder, QStringLiteral("--headless")});
    Round round;
    while (server.waitForReadyRead(30000) || server.state() == QProcess::Running) {
        err += server.readAllStandardError();
        if (err.contains("kuv: started")) {
            round.startMs = double(timer.nsecsElapsed()) / 1e6;
            round.rssKiB = residentKiB(server.processId());
            break;
        }
        if (timer.elapsed() > 30000)
            break;
    }
    if (round.startMs < 0)
        std::fprintf(stderr, "%s did not start:\n%s\n", qPrintable(program), err.constData());
    ::kill(pid_t(server.processId()), SIGTERM);
    server.waitForFinished(10000);
    return round;
}

// From the start of the process to its end, on a folder that is not there.
double floorOnce(const QString &program)
{
    QProcess server;
    QElapsedTimer timer;
    timer.start();
    server.start(program, {QStringLiteral("--home"), QStringLiteral("/nonexistent/kuv-benchmark"),
                           QStringLiteral("--headless")});
    server.waitForFinished(30000);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's order stays as it was. The list must not be empty. Of 15
// values it takes the eighth, and of an even number the upper of the middle two.
template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const QString &label, const QString &program, const QString &folder, int rounds)
{
    std::vector<double> starts;
    std::vector<double> floors;
    std::vector<qint64> rss;
    runOnce(program, folder); // warms the file cache
    for (int i = 0; i < rounds; ++i) {
        const Round round = runOnce(program, folder);
        if (round.startMs < 0)
            return;
        starts.push_back(round.startMs);
        rss.push_back(round.rssKiB);
        floors.push_back(floorOnce(program));
    }
    std::printf("%-24s start median %7.1f ms  slowest %7.1f ms  VmRSS median %7lld KiB  "
                "floor (no café) median %6.1f ms  ratio %.1f\n",
                qPrintable(label), median(starts), *std::max_element(starts.begin(), starts.end()),
                static_cast<long long>(median(rss)), median(floors), median(starts) / median(floors));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : DEFAULT_ROUNDS;
    QTemporaryDir folder;
    if (!makeCafe(folder.path())) {
        std::fprintf(stderr, "could not make the café\n");
        return 1;
    }
    if (!chooseFreePortOffset(QHostAddress(QStringLiteral("127.0.0.1")), {})) {
        std::fprintf(stderr, "no free port offset\n");
        return 1;
    }
    const QString programs = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/");
    std::printf("%d stations, %d usage records, %d rounds\n", STATIONS, USAGE_RECORDS, rounds);
    measure(QStringLiteral("kuv --headless"), programs + QStringLiteral("kuv"), folder.path(), rounds);
    measure(QStringLiteral("kuvconsole --headless"), programs + QStringLiteral("kuvconsole"),
            folder.path(), rounds);
    return 0;
}
