// One time-keeping tick over 1,000 stations in use, against its floor, the least any tick must
// do: a bare loop that updates the same 1,000 rows in one SQLite transaction.
//
// Run: tick_benchmark [--benchmark_repetitions=N]. The median of every tick and of every bare
// loop is printed at the end, side by side, with their ratio.

#include "tests/support/manualclock.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/stations/stationcommandsender.h"
#include "server/stations/stationoperations.h"
#include "upgrade/cafecreator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <memory>

using namespace kuv;
using namespace kuvupgrade;

namespace {

constexpr int STATIONS = 1000;
// Twenty seconds are a third of a minute, the same step by which the bare loop raises USED.
constexpr int TICK_SECONDS = 20;
// Every BusyCafe opens its database under this one name, so only one may exist at a time.
const QString CONNECTION = QStringLiteral("tick-benchmark");

class SilentVoice : public Voice
{
public:
    void say(const QString &) override {}
};

// Reports success for each command without sending anything, so no network time enters the
// measurement.
class NoStations : public StationCommandSender
{
public:
    bool SendCommand(const QString &, const QByteArray &) override { return true; }
    void setStationButtonsEnabled(bool) override {}
};

// A café database with STATIONS stations in use, open-ended so that no tick ends one.
class BusyCafe
{
public:
    BusyCafe()
        : clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)))
        , log(clock)
        , announcer(std::make_unique<SilentVoice>())
    {
        const CreateResult created = createCafeDatabase(m_dir.path(), QStringLiteral("bench-pw"));
        QString error;
        if (created.ok)
            db = openSqliteDatabase(CONNECTION, created.databasePath, &error);
        if (!created.ok || !db.isOpen()) {
            std::fprintf(stderr, "no database: %s %s\n", qPrintable(created.message), qPrintable(error));
            return;
        }
        fill();
        context.clock = &clock;
        context.log = &log;
        context.announcer = &announcer;
        context.status = &status;
        context.tick = &tick;
        context.session = &session;
        context.cafe = db;
        context.account = db;
        context.inventory = db;
    }

    ~BusyCafe()
    {
        // Both the member and the context hold handles to the connection. They are cleared first
        // because Qt wants none left when a connection is removed.
        db = QSqlDatabase();
        context = ServerContext();
        closeDatabase(CONNECTION);
    }

    // Declared first and so destroyed last: the folder is deleted only after the destructor body
    // has closed the database in it.
    QTemporaryDir m_dir;
    // Must stay above the log, which is constructed with a reference to this clock.
    ManualClock clock;
    ActivityLog log;
    Announcer announcer;
    StatusText status;
    TickTimer tick;
    ConsoleSession session;
    ServerContext context;
    QSqlDatabase db;

private:
    void fill()
    {
        // Ten minutes before the clock's first reading, so 09:50:00 on the same day.
        const QString start = clock.now().addSecs(-600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A single transaction spares SQLite a commit for each of the 1,000 rows.
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, FREEMIN, PAUSEMIN, "
            "RATEPERHOUR, MEMBER, MEMBERFLAG, STATUS) "
            "VALUES (?, ?, ?, 999999, 0, 999999, 0, 0, 20, 'ana', 1, 'STARTED')"));
        for (int i = 0; i < STATIONS; ++i) {
            insert.addBindValue(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
            insert.addBindValue(start);
            if (!insert.exec())
                std::fprintf(stderr, "insert: %s\n", qPrintable(insert.lastError().text()));
        }
        db.commit();
    }
};

// Every round's milliseconds, over all repetitions.
std::vector<double> g_tickMs;
std::vector<double> g_bareMs;

template<typename Round>
void timed(std::vector<double> &into, Round round)
{
    const auto start = std::chrono::steady_clock::now();
    round();
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_Tick(benchmark::State &state)
{
    BusyCafe cafe;
    NoStations stations;
    StationOperations operations(cafe.context, stations);
    for (auto _ : state) {
        cafe.clock.advanceSeconds(TICK_SECONDS);
        timed(g_tickMs, [&] { operations.Tick(); });
    }
    state.SetItemsProcessed(state.iterations() * STATIONS);
}

void BM_BareLoop(benchmark::State &state)
{
    BusyCafe cafe;
    QSqlQuery ids(cafe.db);
    ids.exec(QStringLiteral("SELECT PCID FROM PC"));
    QList<qint64> keys;
    while (ids.next())
        keys.append(ids.value(0).toLongLong());
    QSqlQuery update(cafe.db);
    update.prepare(QStringLiteral("UPDATE PC SET USED = ?, REMAIN = ? WHERE PCID = ?"));
    double used = 10;
    for (auto _ : state) {
        used += 1.0 / 3;
        timed(g_bareMs, [&] {
            cafe.db.transaction();
            for (qint64 key : keys) {
                update.bindValue(0, used);
                update.bindValue(1, 999999 - used);
                update.bindValue(2, key);
                update.exec();
            }
            cafe.db.commit();
        });
    }
    state.SetItemsProcessed(state.iterations() * STATIONS);
}

// Each repetition calls the function again and so works on a newly made café. Only the aggregates,
// the median among them, are printed.
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double tick = medianOf(g_tickMs);
    const double bare = medianOf(g_bareMs);
    if (tick > 0 && bare > 0)
        std::printf("tick of %d stations: median %.2f ms (%.1f us a station)   floor (bare loop) %.2f ms   ratio %.2f\n",
                    STATIONS, tick, tick * 1000 / STATIONS, bare, tick / bare);
    return 0;
}
