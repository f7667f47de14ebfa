// The web console's station page for a café of 1,000 stations, as a logged-in browser asks
// for it with "Refresh": from the connect and the POST to the last byte of the page (the
// console closes the connection after it), on the loopback. Beside it, its floor: the same
// bytes served as a static file by another instance of the same listener component on the
// same event loop (the file is read from disk and sent with the same header for every
// request). The same for the administration API's station list (GET /api/v1/stations with a
// session cookie) beside a static file of the same JSON.
//
// Each is measured twice: built (a miss: the kept list is forgotten before every round, as
// after every change of the stations) and kept (a hit: the same list asked for again within
// its half second). The miss is what building the list costs.
//
// Run: web_station_page_benchmark. Each benchmark reports the median and the 99th
// percentile of its rounds (microseconds) and the answer's size as counters; every median is
// printed at the end beside its floor, with the ratio.

#include "benchmarks/quietconsole.h"
#include "common/getvarini.h"
#include "server/comms/server/server.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapi.h"
#include "server/web/webconsole.h"
#include "server/web/webpageframe.h"
#include "server/web/webrequestassembler.h"
#include "upgrade/cafecreator.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>

using namespace kuv;
using namespace kuvupgrade;

namespace {

constexpr int STATIONS = 1000;
constexpr int ROUNDS = 300;
const QString ADMIN_PASSWORD = QStringLiteral("bench-admin");

// The stations, every other one in use, so that the page shows times, bills and members.
bool fill(const QSqlDatabase &db)
{
    SqlTransaction transaction(db);
    QString error;
    for (int i = 0; i < STATIONS; ++i) {
        const bool inUse = i % 2 == 0;
        if (!succeeded(runStatement(db, QStringLiteral("INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, "
                                                       "STATUS, RATEPERHOUR) VALUES (?, ?, ?, 60, ?, ?, ?, ?, 20)"),
                                    {QStringLiteral("PC%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                                     QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250),
                                     inUse ? QVariant(QStringLiteral("2026-12-13 10:00:00")) : QVariant(),
                                     inUse ? 25.5 : 0.0, inUse ? 34.5 : 0.0,
                                     inUse ? QStringLiteral("Anonymous") : QString(),
                                     inUse ? QStringLiteral("STARTED") : QStringLiteral("STOP")}), &error))
            return false;
    }
    return transaction.commit();
}

// Answers every complete request on its listener with the file, read anew each time.
class StaticFile : public QObject
{
public:
    StaticFile(Server &listener, QString path, const Clock &clock)
        : m_listener(listener)
        , m_path(std::move(path))
        , m_clock(clock)
    {
        connect(&m_listener, &Server::DataArrival, this,
                [this](qint16 index, const QByteArray &data) { arrival(index, data); });
    }

private:
    void arrival(qint16 index, const QByteArray &data)
    {
        if (m_assembler.add(index, data) != WebRequestAssembler::Assembly::Complete)
            return;
        m_assembler.take(index);
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return m_listener.CloseSocket(index);
        m_listener.SendData(index, WebPageFrame::responseHeader(m_clock.now()));
        m_listener.SendData(index, file.readAll());
        m_listener.CloseSocket(index);
    }

    Server &m_listener;
    QString m_path;
    const Clock &m_clock;
    WebRequestAssembler m_assembler;
};

struct Ports {
    quint16 web = 0;
    quint16 file = 0;
    quint16 jsonFile = 0;
};

// The server side: the web console on the café and the static file listener, in one thread
// with its own event loop, as the server program has them on its one thread.
class ListenerThread : public QThread
{
public:
    ListenerThread(QString folder, QString databasePath)
        : m_folder(std::move(folder))
        , m_databasePath(std::move(databasePath))
    {
    }

    Ports ports() { return m_ports.get_future().get(); }
    // What every change of the stations does: the kept lists are forgotten (on the listeners'
    // thread, waited for).
    void forgetKeptLists()
    {
        QMetaObject::invokeMethod(m_operations, [operations = m_operations] { Q_EMIT operations->stationsChanged(); },
                                  Qt::BlockingQueuedConnection);
    }
    // The static file's path; the file is written by the benchmark once the page is known.
    QString filePath() const { return m_folder + QStringLiteral("/station-page.html"); }
    QString jsonPath() const { return m_folder + QStringLiteral("/stations.json"); }

protected:
    void run() override
    {
        QuietConsole console(QStringLiteral("bench-web"), m_databasePath);
        getvarini varIni;
        varIni.ReadFile(m_folder + QStringLiteral("/var.ini"));
        console.context.programFolder = m_folder;
        console.context.varIni = &varIni;

        StationOperations operations(console.context, console.sender);
        m_operations = &operations;
        Server web;
        WebConsole webConsole(web, console.context, operations);
        AdminApi admin(AdminApiServices{console.context, operations, {}, nullptr});
        webConsole.setAdminApi(&admin);
        web.StartServer(0, QStringLiteral("127.0.0.1"));
        Server files;
        StaticFile staticFile(files, filePath(), console.clock);
        files.StartServer(0, QStringLiteral("127.0.0.1"));
        Server jsonFiles;
        StaticFile staticJson(jsonFiles, jsonPath(), console.clock);
        jsonFiles.StartServer(0, QStringLiteral("127.0.0.1"));
        m_ports.set_value({quint16(web.ServerPort()), quint16(files.ServerPort()),
                           quint16(jsonFiles.ServerPort())});
        exec();
    }

private:
    QString m_folder;
    QString m_databasePath;
    std::promise<Ports> m_ports;
    StationOperations *m_operations = nullptr;
};

// A browser's form post.
QByteArray formPost(const QByteArray &body)
{
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One request, read to the close. The answer, or empty on failure.
QByteArray fetch(quint16 port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0
              && ::send(fd, request.constData(), size_t(request.size()), 0) == request.size();
    QByteArray answer;
    static char buffer[65536];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        answer.append(buffer, n);
    }
    ::close(fd);
    return ok ? answer : QByteArray();
}

struct Cafe {
    QTemporaryDir dir;
    std::unique_ptr<ListenerThread> thread;
    Ports ports;
    QByteArray refresh; // the station page's "Refresh", with a session token
    QByteArray apiStations; // GET /api/v1/stations with a session cookie
    qsizetype pageBytes = 0;
    qsizetype jsonBytes = 0;

    Cafe()
    {
        const CreateResult created = createCafeDatabase(dir.path(), ADMIN_PASSWORD);
        QString error;
        const QSqlDatabase db = created.ok ? openSqliteDatabase(QStringLiteral("bench-setup"),
                                                                created.databasePath, &error)
                                           : QSqlDatabase();
        QFile ini(dir.filePath(QStringLiteral("var.ini")));
        if (!created.ok || !db.isOpen() || !fill(db) || !ini.open(QIODevice::Append)) {
            std::fprintf(stderr, "no café: %s %s\n", qPrintable(created.message), qPrintable(error));
            return;
        }
        ini.write("ALLOWEDHOSTS=127.0.0.1\n");
        ini.close();
        thread = std::make_unique<ListenerThread>(dir.path(), created.databasePath);
        thread->start();
        ports = thread->ports();
        if (!logIn() || !logInToApi())
            thread.reset();
    }

    ~Cafe()
    {
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }

    // Logs in once; the page's token stands for the password from then on. The static file
    // is the page as this first answer brings it, without the header.
    bool logIn()
    {
        const QByteArray first = fetch(ports.web, formPost("WEBUSERNAME=admin&WEBPASSWORD=" + ADMIN_PASSWORD.toLatin1()));
        static const QRegularExpression token(QStringLiteral("name='WEBPASSWORD' value='([0-9a-f]+)'"));
        const QString found = token.match(QString::fromLatin1(first)).captured(1);
        if (found.isEmpty()) {
            std::fprintf(stderr, "login refused\n");
            return false;
        }
        refresh = formPost("ACTION=1&SUBMIT=Refresh&WEBUSERNAME=admin&WEBPASSWORD=" + found.toLatin1());
        const QByteArray page = fetch(ports.web, refresh);
        const qsizetype headerEnd = page.indexOf("\r\n\r\n");
        QFile file(thread->filePath());
        if (headerEnd < 0 || !page.contains("PC1000") || !file.open(QIODevice::WriteOnly))
            return false;
        // The frame's first line is the header's closing empty line: the file starts after it.
        file.write(page.mid(headerEnd + 2));
        pageBytes = page.size();
        return true;
    }

    // Logs in to the API once; the static JSON file is the station list as it first comes.
    bool logInToApi()
    {
        const QByteArray body = R"({"user":"admin","password":")" + ADMIN_PASSWORD.toLatin1() + "\"}";
        const QByteArray answer = fetch(ports.web, "POST /api/v1/session HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                   "Content-Type: application/json\r\nContent-Length: "
                                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        static const QRegularExpression cookie(QStringLiteral("Set-Cookie: (kuv_session=[0-9a-f]+)"));
        const QString found = cookie.match(QString::fromLatin1(answer)).captured(1);
        if (found.isEmpty()) {
            std::fprintf(stderr, "API login refused\n");
            return false;
        }
        apiStations = "GET /api/v1/stations HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + found.toLatin1() + "\r\n\r\n";
        const QByteArray list = fetch(ports.web, apiStations);
        const qsizetype headerEnd = list.indexOf("\r\n\r\n");
        QFile file(thread->jsonPath());
        if (headerEnd < 0 || !list.contains("PC1000") || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(list.mid(headerEnd + 4));
        jsonBytes = list.size();
        return true;
    }
};

Cafe *g_cafe = nullptr;

// The medians of the rounds, by benchmark name, for the summary.
std::map<std::string, double> g_medians;

enum class Kept { Forgotten, Kept };

void timeRounds(benchmark::State &state, const char *name, quint16 port, const QByteArray &request,
                Kept kept, const QByteArray &ending)
{
    std::vector<double> micros;
    micros.reserve(ROUNDS);
    qsizetype bytes = 0;
    for (auto _ : state) {
        if (kept == Kept::Forgotten)
            g_cafe->thread->forgetKeptLists();
        const auto start = std::chrono::steady_clock::now();
        const QByteArray answer = fetch(port, request);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        if (!answer.endsWith(ending)) {
            state.SkipWithError("incomplete answer");
            return;
        }
        bytes = answer.size();
        micros.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["bytes"] = double(bytes);
    g_medians[name] = median;
}

const QByteArray PAGE_END = "</html>\r\n";
const QByteArray LIST_END = "]";

void StationPageBuilt(benchmark::State &state)
{
    timeRounds(state, "StationPageBuilt", g_cafe->ports.web, g_cafe->refresh, Kept::Forgotten, PAGE_END);
}
BENCHMARK(StationPageBuilt)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StationPageKept(benchmark::State &state)
{
    timeRounds(state, "StationPageKept", g_cafe->ports.web, g_cafe->refresh, Kept::Kept, PAGE_END);
}
BENCHMARK(StationPageKept)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StaticFileOfThePage(benchmark::State &state)
{
    timeRounds(state, "StaticFileOfThePage", g_cafe->ports.file, g_cafe->refresh, Kept::Kept, PAGE_END);
}
BENCHMARK(StaticFileOfThePage)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ApiStationsBuilt(benchmark::State &state)
{
    timeRounds(state, "ApiStationsBuilt", g_cafe->ports.web, g_cafe->apiStations, Kept::Forgotten, LIST_END);
}
BENCHMARK(ApiStationsBuilt)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ApiStationsKept(benchmark::State &state)
{
    timeRounds(state, "ApiStationsKept", g_cafe->ports.web, g_cafe->apiStations, Kept::Kept, LIST_END);
}
BENCHMARK(ApiStationsKept)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StaticFileOfTheList(benchmark::State &state)
{
    timeRounds(state, "StaticFileOfTheList", g_cafe->ports.jsonFile, g_cafe->apiStations, Kept::Kept, LIST_END);
}
BENCHMARK(StaticFileOfTheList)->Iterations(ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void printBesideFloor(const char *what, const std::string &measured, const std::string &floor)
{
    const auto m = g_medians.find(measured);
    const auto f = g_medians.find(floor);
    if (m == g_medians.end() || f == g_medians.end() || f->second <= 0)
        return;
    std::printf("%-34s median %8.0f us   floor (%s) %8.0f us   ratio %.2f\n", what, m->second,
                floor.c_str(), f->second, m->second / f->second);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("station list of %d stations: page %lld bytes, JSON %lld bytes\n", STATIONS,
                static_cast<long long>(made.pageBytes), static_cast<long long>(made.jsonBytes));
    printBesideFloor("station page, built", "StationPageBuilt", "StaticFileOfThePage");
    printBesideFloor("station page, kept", "StationPageKept", "StaticFileOfThePage");
    printBesideFloor("GET /api/v1/stations, built", "ApiStationsBuilt", "StaticFileOfTheList");
    printBesideFloor("GET /api/v1/stations, kept", "ApiStationsKept", "StaticFileOfTheList");
    return 0;
}
