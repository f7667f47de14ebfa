// How much a batch of 100 tickets, sold at the console, delays the stations' requests that
// the same event loop answers meanwhile. A station thread sends, one after the other, a login
// check (LOGME: the event loop alone) and a member login (LOGIN: a password-hash check on the
// hash workers, each from a station and for a member of its own), first with nothing else
// going on, then while the batch is made (PIN hashes, storing, the PDF sheet).
//
// Run: ticket_batch_benchmark. Counters, in milliseconds: the median round trip of each kind
// alone (*_alone_ms), the longest during the batch (*_during_max_ms), and the delay the batch
// added to the worst request (*_delay_ms = during max - median alone); batch_ms is how long
// the batch took.

#include "benchmarks/quietconsole.h"
#include "benchmarks/stationroundtrip.h"
#include "common/passwordhash.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/people/administratorsview.h"
#include "server/stations/stationoperations.h"
#include "server/tickets/ticketbatchjob.h"
#include "server/tickets/ticketsheet.h"
#include "upgrade/cafecreator.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using namespace kuv;
using namespace kuvupgrade;

namespace {

constexpr int TICKETS = 100;
constexpr int ROUNDS_ALONE = 20;
// Each member login takes a station and a member of its own, so no round undoes another.
constexpr int STATIONS = 400;
const QByteArray CHECK = "LOGMEx,COMPUTERIP127.0.0.5,PASSWORD";
const QByteArray CHECKED = "LOGMECHK,WAAYLANG";
const QByteArray ACCEPTED = "PASSWORDsecret,START45";

QString stationIp(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

bool fill(const QSqlDatabase &db)
{
    SqlTransaction transaction(db);
    const QString hash = hashPassword(QStringLiteral("secret"));
    QString error;
    bool ok = succeeded(runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, "
                                                        "STATUS) VALUES ('PC000', '127.0.0.5', 0, 0, 0, '', 'STOP')")),
                        &error);
    for (int i = 0; ok && i < STATIONS; ++i) {
        ok = succeeded(runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                                       "VALUES (?, ?, 0, 0, 0, '', 'STOP')"),
                                    {QStringLiteral("PC%1").arg(i + 1, 3, 10, QLatin1Char('0')), stationIp(i)}),
                       &error)
             && succeeded(runStatement(db, QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, "
                                                          "INITIALTIME) VALUES (?, ?, 45, 60)"),
                                       {QStringLiteral("member%1").arg(i), hash}),
                          &error);
    }
    if (!ok)
        std::fprintf(stderr, "no stations: %s\n", qPrintable(error));
    return ok && transaction.commit();
}

// One request as a station sends it from `from`; the reply is read whole.
bool roundTrip(quint16 port, const QByteArray &request, const QByteArray &reply, const QByteArray &from)
{
    return stationRoundTrip(port, request, reply, from.constData());
}

struct Rounds {
    std::vector<double> checkMs;
    std::vector<double> loginMs;
    bool failed = false;
};

// The station's side: a login check and a member login, turn about, until `more` says no.
class StationSide
{
public:
    explicit StationSide(quint16 port)
        : m_port(port)
    {
    }

    Rounds run(const std::function<bool(int round)> &more)
    {
        Rounds rounds;
        for (int round = 0; more(round) && !rounds.failed; ++round) {
            rounds.checkMs.push_back(timed([&] { return roundTrip(m_port, CHECK, CHECKED, "127.0.0.5"); }, rounds));
            const int station = m_nextStation++ % STATIONS;
            const QByteArray login = "LOGINmember" + QByteArray::number(station) + ",COMPUTERIP"
                                     + stationIp(station).toLatin1() + ",PASSWORDsecret";
            rounds.loginMs.push_back(
                timed([&] { return roundTrip(m_port, login, ACCEPTED, stationIp(station).toLatin1()); }, rounds));
        }
        return rounds;
    }

private:
    template<typename Request>
    static double timed(Request request, Rounds &rounds)
    {
        const auto start = std::chrono::steady_clock::now();
        rounds.failed = !request() || rounds.failed;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    quint16 m_port;
    int m_nextStation = 0;
};

// Runs the event loop until `work`, on a thread of its own, is over.
Rounds serveWhile(const std::function<Rounds()> &work)
{
    std::future<Rounds> done = std::async(std::launch::async, work);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done.get();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void TicketBatchBesideStationRequests(benchmark::State &state)
{
    QTemporaryDir dir;
    const CreateResult created = createCafeDatabase(dir.path(), QStringLiteral("bench-admin"));
    QuietConsole console(QStringLiteral("bench-tickets"), created.databasePath);
    if (!created.ok || !console.context.cafe.isOpen() || !fill(console.context.cafe)) {
        state.SkipWithError("no café database");
        return;
    }
    ServerContext &context = console.context;
    StationOperations operations(context, console.sender);
    AdministratorsView administrators(context.cafe);
    RequestHandler handler(context, operations, administrators.rows());
    Server listener;
    RequestHandlerQueue queue(listener, handler);
    listener.StartServer(0, QStringLiteral("127.0.0.1"));
    StationSide station(quint16(listener.ServerPort()));

    for (auto _ : state) {
        const Rounds alone = serveWhile([&] { return station.run([](int round) { return round < ROUNDS_ALONE; }); });

        std::atomic<bool> batchDone = false;
        const QString sheet = dir.filePath(QStringLiteral("tickets.pdf"));
        const TicketBatchTerms terms{TICKETS, 60, 50, QDate(), QStringLiteral("bench-admin"),
                                     QDateTime::currentDateTime()};
        TicketBatchJob job(context.cafe, context.account, terms, [sheet](const QList<IssuedTicket> &tickets, QString *error) {
            return writeTicketSheet(sheet, tickets, QStringLiteral("Bench Café"), error);
        });
        QObject::connect(&job, &TicketBatchJob::finished, [&] { batchDone = true; });
        const auto batchStart = std::chrono::steady_clock::now();
        job.start();
        // One more round after the batch's end, so its last step is measured too.
        std::atomic<int> roundsAfter = 0;
        const Rounds during = serveWhile([&] {
            return station.run([&](int) { return !batchDone || roundsAfter++ < 1; });
        });
        const double batchMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - batchStart).count();
        if (alone.failed || during.failed || !job.succeeded()) {
            state.SkipWithError(qPrintable(QStringLiteral("a request or the batch failed: ") + job.error()));
            return;
        }
        state.counters["batch_ms"] = batchMs;
        state.counters["check_alone_ms"] = median(alone.checkMs);
        state.counters["check_during_max_ms"] = longest(during.checkMs);
        state.counters["check_delay_ms"] = longest(during.checkMs) - median(alone.checkMs);
        state.counters["login_alone_ms"] = median(alone.loginMs);
        state.counters["login_during_max_ms"] = longest(during.loginMs);
        state.counters["login_delay_ms"] = longest(during.loginMs) - median(alone.loginMs);
        state.counters["rounds_during"] = double(during.checkMs.size());
    }
}
BENCHMARK(TicketBatchBesideStationRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The sheet is a PDF: it needs a GUI application, which needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
