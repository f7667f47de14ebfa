#pragma once

// An administrator keeping the web console's station page up to date while a test loads
// the server: chromium (tests/web-browser/stationpagepoll.mjs, through Playwright) where
// chromium, node and playwright-core are installed, else a plain HTTP client in a thread of
// its own that logs in and posts "Refresh" as the page's form does. Either way each poll's
// latency and how many stations its page showed are kept.

#include "support/testpaths.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

// The median and the largest of `values`; 0 and 0 for none.
inline std::pair<double, double> medianAndMax(QList<double> values)
{
    if (values.isEmpty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.last()};
}

// What the polls saw.
struct PagePolls {
    QString client;
    QList<double> latenciesMs;
    qint64 incomplete = 0; // pages that did not show every station
    qint64 failed = 0;     // polls that got no page
    QStringList failures;
};

class StationPagePoller
{
public:
    static constexpr int PAUSE_MS = 500; // between one poll's page and the next poll
    static inline const QString WEB_USER = QStringLiteral("admin");

    virtual ~StationPagePoller() = default;
    // Polls for `durationMs` from now, in the background.
    virtual void start(int durationMs) = 0;
    // Waits for the polls to end and returns what they saw.
    virtual PagePolls finish() = 0;
};

// Chromium driven by Playwright in a node process of its own.
class BrowserPagePoller : public StationPagePoller
{
public:
    BrowserPagePoller(QString url, QString password, int stations)
        : m_url(std::move(url))
        , m_password(std::move(password))
        , m_stations(stations)
    {
    }

    static QString script() { return kuvSourceDir() + QStringLiteral("/tests/web-browser/stationpagepoll.mjs"); }

    // Whether chromium, node and playwright-core are all at hand.
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
               && QFile::exists(kuvSourceDir()
                                 + QStringLiteral("/tests/web-browser/node_modules/playwright-core/package.json"));
    }

    void start(int durationMs) override
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KUV_WEB_URL"), m_url);
        env.insert(QStringLiteral("KUV_WEB_PASSWORD"), m_password);
        env.insert(QStringLiteral("KUV_POLL_MS"), QString::number(durationMs));
        if (!env.contains(QStringLiteral("KUV_BINARY_DIR")))
            env.insert(QStringLiteral("KUV_BINARY_DIR"), kuvBinaryDir());
        m_node.setProcessEnvironment(env);
        m_node.setProcessChannelMode(QProcess::SeparateChannels);
        m_node.start(QStringLiteral("node"), {script()});
        m_durationMs = durationMs;
    }

    PagePolls finish() override
    {
        PagePolls polls;
        polls.client = QStringLiteral("chromium (Playwright)");
        // The browser closes within a poll or two after its time is up.
        // waitForFinished() is false for a process that has already ended.
        if (m_node.state() != QProcess::NotRunning && !m_node.waitForFinished(m_durationMs + 120000)) {
            m_node.kill();
            m_node.waitForFinished();
            polls.failures.append(QStringLiteral("the browser did not end"));
        }
        const QString out = QString::fromLocal8Bit(m_node.readAllStandardOutput());
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            readLine(line, polls);
        if (m_node.exitStatus() != QProcess::NormalExit || m_node.exitCode() != 0)
            polls.failures.append(QStringLiteral("browser: ")
                                  + QString::fromLocal8Bit(m_node.readAllStandardError()).right(2000));
        return polls;
    }

private:
    void readLine(const QString &line, PagePolls &polls) const
    {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("poll") && words.size() == 3) {
            polls.latenciesMs.append(words[1].toDouble());
            if (words[2].toInt() != m_stations)
                ++polls.incomplete;
        } else if (words.first() == QLatin1String("failed")) {
            ++polls.failed;
            polls.failures.append(line);
        }
    }

    QString m_url;
    QString m_password;
    int m_stations;
    int m_durationMs = 0;
    QProcess m_node;
};

// A plain HTTP client on a thread of its own: blocking sockets, no event loop shared with
// the test's stations.
class HttpPagePoller : public StationPagePoller
{
public:
    HttpPagePoller(quint16 webPort, QString password, int stations)
        : m_port(webPort)
        , m_password(std::move(password))
        , m_stations(stations)
    {
    }

    ~HttpPagePoller() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void start(int durationMs) override
    {
        m_polls.client = QStringLiteral("HTTP client");
        m_thread = std::thread([this, durationMs] { run(durationMs); });
    }

    PagePolls finish() override
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_polls;
    }

private:
    void run(int durationMs)
    {
        using Clock = std::chrono::steady_clock;
        const QByteArray first = post("WEBUSERNAME=" + WEB_USER.toLatin1() + "&WEBPASSWORD="
                                      + urlEncoded(m_password));
        static const QRegularExpression tokenField(QStringLiteral("name='WEBPASSWORD' value='([0-9a-f]+)'"));
        const QString token = tokenField.match(QString::fromLatin1(first)).captured(1);
        if (token.isEmpty()) {
            ++m_polls.failed;
            m_polls.failures.append(QStringLiteral("web login: no session token"));
            return;
        }
        const QByteArray refresh = "ACTION=1&SUBMIT=Refresh&WEBUSERNAME=" + WEB_USER.toLatin1()
                                   + "&WEBPASSWORD=" + token.toLatin1();
        const auto end = Clock::now() + std::chrono::milliseconds(durationMs);
        while (Clock::now() < end) {
            const auto started = Clock::now();
            const QByteArray page = post(refresh);
            const std::chrono::duration<double, std::milli> took = Clock::now() - started;
            if (!page.contains("</html>")) {
                ++m_polls.failed;
                m_polls.failures.append(QStringLiteral("an incomplete answer of %1 bytes").arg(page.size()));
            } else {
                m_polls.latenciesMs.append(took.count());
                if (page.count("name='PCNO'") != m_stations)
                    ++m_polls.incomplete;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_MS));
        }
    }

    static QByteArray urlEncoded(const QString &text) { return text.toLatin1().toPercentEncoding(); }

    // One POST, read to the close the console ends its answer with; empty on failure.
    QByteArray post(const QByteArray &fields) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return {};
        const timeval wait{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(m_port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray answer;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0) {
            const QByteArray request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: "
                                       + QByteArray::number(fields.size()) + "\r\n\r\n" + fields;
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
                char buffer[16384];
                ssize_t n = 0;
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, qsizetype(n));
            }
        }
        ::close(fd);
        return answer;
    }

    quint16 m_port;
    QString m_password;
    int m_stations;
    std::thread m_thread;
    PagePolls m_polls;
};
