// A member login round trip as a station makes it (connect, LOGIN, the reply, close) against
// the request listener of a café with 500 stations and 10,000 members, next to the parts
// that bound it: the password-hash check alone, and a bare TCP connect-send-reply on the
// loopback. The listener runs its own event loop in a thread of its own; the station side
// is a plain blocking socket.
//
// Run: member_login_benchmark. Each benchmark reports the median and the 99th percentile of
// its 1,000 rounds (microseconds) as counters; SimultaneousLogins reports its own (see there).
// The login's time without the hash check is measured as a login whose stored hash was made
// with the least work libsodium allows: the same path, with a check that costs next to nothing.
//
// Every figure is printed at the end beside its floor, measured in the same run: a login
// beside one hash check + a bare round trip + one durable commit (DurableCommit: a row updated
// and committed on the server's own connection); a login without hash work beside the round
// trip + the commit; N simultaneous logins beside N hash checks on as many threads as the
// machine has cores (ParallelHashFloor). N is 1, the number of cores and four times that (at
// most 32), so that a 2-core machine runs what it can answer within the station's wait.

#include "benchmarks/quietconsole.h"
#include "benchmarks/stationroundtrip.h"
#include "common/clock.h"
#include "common/passwordhash.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/people/administratorsview.h"
#include "server/stations/stationoperations.h"
#include "upgrade/cafecreator.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace kuv;
using namespace kuvupgrade;

namespace {

constexpr int STATIONS = 500;
constexpr int MEMBERS = 10000;
constexpr int ROUNDS = 1000;
const QString PASSWORD = QStringLiteral("secret");
const QString STATION_IP = QStringLiteral("127.0.0.5");
const QByteArray LOGIN = "LOGINmember5000,COMPUTERIP127.0.0.5,PASSWORDsecret";
const QByteArray LIGHT_LOGIN = "LOGINmember5001,COMPUTERIP127.0.0.5,PASSWORDsecret";
const QByteArray ACCEPTED = "PASSWORDsecret,START45";
const QByteArray BARE_REPLY = "LOGMECHK,WAAYLANG";

// A hash of the same form as the stored ones, made with the least work libsodium allows.
QString lightHash(const QString &plain)
{
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = plain.toUtf8();
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool fill(const QSqlDatabase &db)
{
    SqlTransaction transaction(db);
    QString error;
    for (int i = 0; i < STATIONS; ++i) {
        // One station is the one that logs in; the others are spread over the 127.0.1.x range.
        const QString ip = i == 0 ? STATION_IP : QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
        if (!succeeded(runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                                       "VALUES (?, ?, 0, 0, 0, '', 'STOP')"),
                                    {QStringLiteral("PC%1").arg(i + 1, 3, 10, QLatin1Char('0')), ip}), &error))
            return false;
    }
    // Every member has a hash of its own kind; hashing 10,000 passwords would take minutes,
    // and only the one that logs in is ever checked. member5001's is the light one.
    const QString hash = hashPassword(PASSWORD);
    const QString light = lightHash(PASSWORD);
    for (int i = 0; i < MEMBERS; ++i) {
        if (!succeeded(runStatement(db, QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                                                       "VALUES (?, ?, 45, 60)"),
                                    {QStringLiteral("member%1").arg(i), i == 5001 ? light : hash}), &error))
            return false;
    }
    return transaction.commit();
}

// The server side: the café, the request listener with its handler, and a bare listener
// that answers every arrival at once. All of it lives in, and is used from, one thread.
class ListenerThread : public QThread
{
public:
    explicit ListenerThread(QString databasePath)
        : m_databasePath(std::move(databasePath))
    {
    }

    // The ports of the request listener and of the bare listener, once they listen.
    std::pair<quint16, quint16> ports() { return m_ports.get_future().get(); }

protected:
    void run() override
    {
        QuietConsole console(QStringLiteral("bench-listener"), m_databasePath);
        ServerContext &context = console.context;
        StationOperations operations(context, console.sender);
        AdministratorsView administrators(context.cafe);
        RequestHandler handler(context, operations, administrators.rows());
        Server listener;
        RequestHandlerQueue queue(listener, handler);
        listener.StartServer(0, QStringLiteral("127.0.0.1"));

        QTcpServer bare;
        bare.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&bare, &QTcpServer::newConnection, &bare, [&bare] {
            while (QTcpSocket *socket = bare.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(BARE_REPLY);
                    socket->flush();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        QObject anchor;
        m_database = context.cafe;
        m_anchor = &anchor;
        m_ports.set_value({quint16(listener.ServerPort()), bare.serverPort()});
        exec();
        m_anchor = nullptr;
    }

public:
    // Runs `sql` on the server's own connection, in its thread, as the server's own logout
    // would: a write through another connection would empty the server's page cache.
    void runOnServer(const QString &sql, const QVariantList &values)
    {
        QMetaObject::invokeMethod(
            m_anchor, [this, sql, values] { runStatement(m_database, sql, values); },
            Qt::BlockingQueuedConnection);
    }

    // One row updated and committed on the server's connection, timed in its thread (us).
    double timedCommitOnServer()
    {
        double micros = -1;
        QMetaObject::invokeMethod(
            m_anchor,
            [this, &micros] {
                const auto start = std::chrono::steady_clock::now();
                SqlTransaction transaction(m_database);
                const bool written = bool(runStatement(
                    m_database, QStringLiteral("UPDATE PC SET USED = USED + 0 WHERE IP = ?"), {STATION_IP}));
                if (written && transaction.commit())
                    micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            },
            Qt::BlockingQueuedConnection);
        return micros;
    }

private:
    QObject *m_anchor = nullptr;
    QSqlDatabase m_database;
    QString m_databasePath;
    std::promise<std::pair<quint16, quint16>> m_ports;
};

struct Cafe {
    QTemporaryDir dir;
    QString databasePath;
    QSqlDatabase db;
    std::unique_ptr<ListenerThread> thread;
    quint16 requestPort = 0;
    quint16 barePort = 0;

    Cafe()
    {
        const CreateResult created = createCafeDatabase(dir.path(), QStringLiteral("bench-admin"));
        QString error;
        if (created.ok)
            db = openSqliteDatabase(QStringLiteral("bench-station-side"), created.databasePath, &error);
        if (!created.ok || !db.isOpen() || !fill(db)) {
            std::fprintf(stderr, "no café database: %s %s\n", qPrintable(created.message), qPrintable(error));
            return;
        }
        databasePath = created.databasePath;
        thread = std::make_unique<ListenerThread>(databasePath);
        thread->start();
        std::tie(requestPort, barePort) = thread->ports();
    }

    ~Cafe()
    {
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }

    // The station is free again and the member on none: the next login is accepted.
    void freeStation()
    {
        thread->runOnServer(QStringLiteral("UPDATE PC SET START = NULL, MEMBER = '', MEMBERFLAG = 0, "
                                           "SETMIN = 0, REMAIN = 0, STATUS = 'STOP' WHERE IP = ?"),
                            {STATION_IP});
    }

    // Every station free again.
    void freeStations()
    {
        thread->runOnServer(QStringLiteral("UPDATE PC SET START = NULL, MEMBER = '', MEMBERFLAG = 0, "
                                           "SETMIN = 0, REMAIN = 0, STATUS = 'STOP'"),
                            {});
    }
};

// Made in main(), inside the application's lifetime.
Cafe *g_cafe = nullptr;

Cafe &cafe()
{
    return *g_cafe;
}

// One round as a station makes it, from `from` (127.0.0.5 unless told); the reply is read whole.
bool roundTrip(quint16 port, const QByteArray &request, const QByteArray &reply,
               const char *from = "127.0.0.5")
{
    return stationRoundTrip(port, request, reply, from);
}

// The medians of the rounds, by benchmark, for the figures beside their floors.
std::map<std::string, double> g_medians;

void report(benchmark::State &state, const std::string &name, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    g_medians[name] = micros[micros.size() / 2];
}

template<typename Work>
void timeRounds(benchmark::State &state, const std::string &name, Work work,
                const std::function<void()> &between = {})
{
    std::vector<double> micros;
    micros.reserve(ROUNDS);
    for (auto _ : state) {
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            state.SkipWithError("round failed");
            return;
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    report(state, name, micros);
}

void MemberLogin(benchmark::State &state)
{
    Cafe &c = cafe();
    timeRounds(state, "MemberLogin", [&] { return roundTrip(c.requestPort, LOGIN, ACCEPTED); },
               [&] { c.freeStation(); });
}
BENCHMARK(MemberLogin)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void MemberLoginWithoutHashWork(benchmark::State &state)
{
    Cafe &c = cafe();
    timeRounds(state, "MemberLoginWithoutHashWork", [&] { return roundTrip(c.requestPort, LIGHT_LOGIN, ACCEPTED); },
               [&] { c.freeStation(); });
}
BENCHMARK(MemberLoginWithoutHashWork)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

// N members log in at once, each from a station of its own, with real password hashes: the
// time until the last of them has its reply (last_reply_ms), and the round trip of a login
// check sent by another station while they are in flight (check_us).
void SimultaneousLogins(benchmark::State &state)
{
    Cafe &c = cafe();
    const int logins = int(state.range(0));
    std::vector<double> lastReplyMs;
    std::vector<double> checkMicros;
    for (auto _ : state) {
        state.PauseTiming();
        c.freeStations();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::future<bool>> inFlight;
        for (int i = 1; i <= logins; ++i) {
            inFlight.push_back(std::async(std::launch::async, [&c, i] {
                const QByteArray address = QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250).toLatin1();
                const QByteArray login = "LOGINmember" + QByteArray::number(i) + ",COMPUTERIP" + address
                                         + ",PASSWORDsecret";
                return roundTrip(c.requestPort, login, ACCEPTED, address.constData());
            }));
        }
        const auto checkStart = std::chrono::steady_clock::now();
        const bool checked = roundTrip(c.requestPort, "LOGMEx,COMPUTERIP127.0.0.5,PASSWORD", "LOGMECHK,WAAYLANG");
        const std::chrono::duration<double, std::micro> check = std::chrono::steady_clock::now() - checkStart;
        bool all = checked;
        for (auto &login : inFlight)
            all = login.get() && all;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!all) {
            state.SkipWithError("a login or the login check failed");
            return;
        }
        lastReplyMs.push_back(took.count());
        checkMicros.push_back(check.count());
        state.SetIterationTime(took.count() / 1e3);
    }
    std::sort(lastReplyMs.begin(), lastReplyMs.end());
    std::sort(checkMicros.begin(), checkMicros.end());
    state.counters["last_reply_ms"] = lastReplyMs[lastReplyMs.size() / 2];
    state.counters["check_us"] = checkMicros[checkMicros.size() / 2];
    g_medians["SimultaneousLogins/" + std::to_string(logins)] = lastReplyMs[lastReplyMs.size() / 2] * 1000;
}

// The floor of N simultaneous logins: N checks of the same hash on as many threads as the
// machine has cores, until the last is done.
void ParallelHashFloor(benchmark::State &state)
{
    const int checks = int(state.range(0));
    const int threads = std::max(1, QThread::idealThreadCount());
    const QString hash = hashPassword(PASSWORD);
    std::vector<double> micros;
    for (auto _ : state) {
        std::atomic<int> next{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < std::min(threads, checks); ++t) {
            workers.emplace_back([&] {
                while (next.fetch_add(1) < checks)
                    verifyPassword(hash, PASSWORD);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    report(state, "ParallelHashFloor/" + std::to_string(checks), micros);
}

// 1, the cores, four times the cores (at most 32).
std::vector<int> simultaneousCounts()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    std::vector<int> counts{1, cores, std::min(32, 4 * cores)};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

void registerSimultaneous()
{
    for (int n : simultaneousCounts()) {
        benchmark::RegisterBenchmark("SimultaneousLogins", SimultaneousLogins)
            ->Arg(n)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ParallelHashFloor", ParallelHashFloor)
            ->Arg(n)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

void DurableCommit(benchmark::State &state)
{
    Cafe &c = cafe();
    std::vector<double> micros;
    for (auto _ : state) {
        const double took = c.thread->timedCommitOnServer();
        if (took < 0) {
            state.SkipWithError("commit failed");
            return;
        }
        micros.push_back(took);
        state.SetIterationTime(took / 1e6);
    }
    report(state, "DurableCommit", micros);
}
BENCHMARK(DurableCommit)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PasswordHashCheck(benchmark::State &state)
{
    const QString hash = hashPassword(PASSWORD);
    timeRounds(state, "PasswordHashCheck", [&] { return verifyPassword(hash, PASSWORD); });
}
BENCHMARK(PasswordHashCheck)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BareRoundTrip(benchmark::State &state)
{
    Cafe &c = cafe();
    timeRounds(state, "BareRoundTrip", [&] { return roundTrip(c.barePort, LOGIN, BARE_REPLY); });
}
BENCHMARK(BareRoundTrip)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

double medianOf(const std::string &name)
{
    const auto found = g_medians.find(name);
    return found == g_medians.end() ? -1 : found->second;
}

void printBesideFloor(const std::string &what, double measured, const std::string &floorName, double floor)
{
    if (measured <= 0 || floor <= 0)
        return;
    std::printf("%-34s median %10.0f us   floor (%s) %10.0f us   ratio %.2f\n", what.c_str(), measured,
                floorName.c_str(), floor, measured / floor);
}

void printFigures()
{
    const double hash = medianOf("PasswordHashCheck");
    const double trip = medianOf("BareRoundTrip");
    const double commit = medianOf("DurableCommit");
    printBesideFloor("member login", medianOf("MemberLogin"), "hash + round trip + commit", hash + trip + commit);
    printBesideFloor("member login without hash work", medianOf("MemberLoginWithoutHashWork"),
                     "round trip + commit", trip + commit);
    for (int n : simultaneousCounts()) {
        const std::string count = std::to_string(n);
        printBesideFloor(count + " simultaneous logins", medianOf("SimultaneousLogins/" + count),
                         count + " hashes on every core", medianOf("ParallelHashFloor/" + count));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Cafe made;
    if (!made.thread)
        return 1;
    g_cafe = &made;
    registerSimultaneous();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    return 0;
}
