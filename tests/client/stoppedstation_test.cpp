// A customer stops the station program (kill -STOP) during a usage and lets it go on later:
// the whole program (--dry-run on 127.0.0.2, commanded from 127.0.0.1) notices the stopped
// time when it wakes and its countdown has counted it, as if it had never stopped.

#include "common/ports.h"
#include "support/portoffset.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int START_WAIT_MS = 20000;
constexpr int WAIT_MS = 3000;
constexpr int PROBE_MS = 100;
// The station's lines may be a tick (800 ms) and a rounding off the test's own count.
constexpr qint64 TOLERANCE_SECONDS = 2;

struct Case
{
    const char *name;
    QByteArray start; // the command that opens the station
    qint64 lengthSeconds;
    int stoppedSeconds;
};

const Case CASES[] = {
    // The minutes run out while the program is stopped: the countdown is over as it wakes.
    {"RunsOutWhileStopped", "START 0.1", 6, 7},
    // Time is left after the stop: exactly the time not yet used, the stop included.
    {"TimeLeftAfterTheStop", "START 0.5", 30, 6},
};

class StoppedStationTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()});
        ASSERT_TRUE(m_client->started());
        // The station answers once its command socket is bound.
        const bool answering = ProgramProcess::waitUntil([&] {
            send("PROGLISTRUNNING");
            return ProgramProcess::waitUntil([&] { return m_server.hasPendingDatagrams(); }, PROBE_MS);
        }, START_WAIT_MS);
        ASSERT_TRUE(answering) << m_client->standardError().toStdString();
    }

    void send(const QByteArray &datagram)
    {
        ASSERT_EQ(m_server.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    // The number the station's log gives in `pattern`'s first group, -1 when not there.
    qint64 logged(const QString &pattern)
    {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(m_client->standardError());
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    QTemporaryDir m_home;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_client;
};

TEST_P(StoppedStationTest, TheStoppedTimeIsCountedWhenTheProgramWakes)
{
    const Case &c = GetParam();
    send(c.start);
    ASSERT_TRUE(m_client->waitForStderr(u"carrying out START"_s, WAIT_MS)) << m_client->standardError().toStdString();
    QElapsedTimer sinceStart;
    sinceStart.start();

    m_client->sendSignal(SIGSTOP);
    QThread::sleep((unsigned long)c.stoppedSeconds);
    m_client->sendSignal(SIGCONT);

    const QString wake = u"did not run for (\\d+) s"_s;
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return logged(wake) >= 0; }, WAIT_MS))
        << m_client->standardError().toStdString();
    EXPECT_NEAR(logged(wake), c.stoppedSeconds, TOLERANCE_SECONDS);

    const qint64 usedSeconds = sinceStart.elapsed() / 1000;
    if (usedSeconds >= c.lengthSeconds) {
        EXPECT_TRUE(m_client->waitForStderr(u"countdown over after"_s, WAIT_MS));
        EXPECT_NEAR(logged(u"countdown over after (\\d+) seconds"_s), usedSeconds, TOLERANCE_SECONDS);
    } else {
        EXPECT_NEAR(logged(u"counts that time: (\\d+) s left"_s), c.lengthSeconds - usedSeconds,
                    TOLERANCE_SECONDS);
        EXPECT_FALSE(m_client->standardError().contains(u"countdown over"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedStationTest, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
