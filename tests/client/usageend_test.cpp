// The end of a usage as the whole station program (--dry-run on 127.0.0.2, commanded from
// 127.0.0.1, its clock moved by libfaketime) carries it out: a Stop closes the counter's
// messages to the customer and takes the time-left window away without a warning through
// the frozen minute before the lock; only a member's or ticket's usage offers Member Logout.
// The station's journal shows what its windows do.

#include "common/ports.h"
#include "common/protocolstatereport.h"
#include "support/fakeclock.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/stationreports.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int START_WAIT_MS = 20000;
constexpr int WAIT_MS = 5000;
constexpr int PROBE_MS = 200;
// Past the minute a stopped station stays frozen before its lock.
constexpr qint64 AFTER_THE_FROZEN_MINUTE_SECONDS = 61;
const QString CANNOT_LOG_OUT = u"script: cannot trigger mnuLogout"_s;

class UsageEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));
        QProcessEnvironment env = m_clock.environment(u"UTC"_s);
        env.insert(u"KUV_REGISTRY"_s, m_home.filePath(u"registry.reg"_s));
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()}, env);
        ASSERT_TRUE(m_client->started());
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] {
                send("PROGLISTRUNNING");
                return m_client->waitForStderr(u"carrying out PROGLISTRUNNING"_s, PROBE_MS);
            },
            START_WAIT_MS))
            << m_client->standardError().toStdString();
    }

    void send(const QByteArray &datagram)
    {
        ASSERT_EQ(m_server.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    bool logged(const QString &line) { return m_client->waitForStderr(line, WAIT_MS); }

    // The journal from `from` characters on.
    QString journalSince(qsizetype from) { return m_client->standardError().mid(from); }

    // Whether the journal from `from` on comes to hold `line`.
    bool loggedSince(qsizetype from, const QString &line)
    {
        return ProgramProcess::waitUntil([&] { return journalSince(from).contains(line); }, WAIT_MS);
    }

    // The station's clock jumps on by `seconds`.
    void moveClockOn(qint64 seconds)
    {
        m_clockSeconds += seconds;
        ASSERT_TRUE(m_clock.moveTo(m_start.addSecs(m_clockSeconds)));
    }

    // Waits for a state report saying the station shows `shows`.
    bool reports(StationStateReport::Shows shows)
    {
        return ProgramProcess::waitUntil(
            [&] {
                while (m_server.hasPendingDatagrams()) {
                    const QByteArray datagram = m_server.receiveDatagram().data();
                    const std::optional<StationStateReport> report =
                        isStateReport(datagram) ? StationStateReport::parse(datagram) : std::nullopt;
                    if (report && report->shows == shows)
                        return true;
                }
                return false;
            },
            WAIT_MS);
    }

    // Member Logout as the customer chooses it; whether the station offered it. The step
    // after it is journalled once the logout's own step has said whether it could be done.
    bool memberLogoutOffered()
    {
        const qsizetype before = m_client->standardError().size();
        m_client->writeInput("trigger mnuLogout\ndismiss\n");
        EXPECT_TRUE(ProgramProcess::waitUntil([&] { return journalSince(before).contains(u"script: dismiss"_s); },
                                              WAIT_MS));
        return !journalSince(before).contains(CANNOT_LOG_OUT);
    }

    const QDateTime m_start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    FakeClock m_clock{m_start};
    qint64 m_clockSeconds = 0;
    QTemporaryDir m_home;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_client;
};

TEST_F(UsageEndTest, AStopClosesTheMessagesAndEndsTheTimeLeftWithoutAWarning)
{
    send("START30");
    ASSERT_TRUE(logged(u"window: Time left 0:30"_s)) << m_client->standardError().toStdString();
    send("MESSAGEmaria,Your friend is waiting\nat the counter");
    send("MESSAGEmaria,Free coffee\nuntil 5 pm");
    ASSERT_TRUE(logged(u"until 5 pm"_s)) << m_client->standardError().toStdString();

    const qsizetype atTheStop = m_client->standardError().size();
    send("LOCK");
    EXPECT_TRUE(logged(u"messages from the counter closed with the usage: 2"_s))
        << journalSince(atTheStop).toStdString();
    EXPECT_TRUE(logged(u"window: gone"_s)) << journalSince(atTheStop).toStdString();
    ASSERT_TRUE(reports(StationStateReport::Shows::Frozen));

    // The frozen minute passes; the lock comes up.
    moveClockOn(AFTER_THE_FROZEN_MINUTE_SECONDS);
    ASSERT_TRUE(reports(StationStateReport::Shows::Locked)) << journalSince(atTheStop).toStdString();
    const QString afterTheStop = journalSince(atTheStop);
    EXPECT_FALSE(afterTheStop.contains(u"minute left"_s)) << afterTheStop.toStdString();
    EXPECT_FALSE(afterTheStop.contains(u"minutes left"_s)) << afterTheStop.toStdString();
    EXPECT_FALSE(afterTheStop.contains(u"Time left 0:00"_s)) << afterTheStop.toStdString();
}

// The counter's messages to a customer go however the usage ends, so the next customer never
// reads them; time that runs out past both warnings at once gives none late.
TEST_F(UsageEndTest, TheCountersMessagesGoWithEveryEndOfAUsage)
{
    const struct {
        const char *name;
        QByteArray start;
        QString shown; // the time-left window as the usage starts
        std::function<void()> end;
    } cases[] = {
        {"its time runs out", "START30", u"window: Time left 0:30"_s,
         [this] { moveClockOn(31 * 60); }},
        {"Member Logout", "RESUME25,WHOmaria", u"window: Time left 0:25 - maria"_s,
         [this] { EXPECT_TRUE(memberLogoutOffered()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype atTheStart = m_client->standardError().size();
        send(c.start);
        ASSERT_TRUE(loggedSince(atTheStart, c.shown)) << journalSince(atTheStart).toStdString();
        send("MESSAGEmaria,Your friend is waiting\nat the counter");
        ASSERT_TRUE(loggedSince(atTheStart, u"at the counter"_s)) << journalSince(atTheStart).toStdString();

        const qsizetype atTheEnd = m_client->standardError().size();
        c.end();
        EXPECT_TRUE(loggedSince(atTheEnd, u"messages from the counter closed with the usage: 1"_s))
            << journalSince(atTheEnd).toStdString();
        // Locked, however it ended, before the next usage.
        moveClockOn(AFTER_THE_FROZEN_MINUTE_SECONDS);
        ASSERT_TRUE(reports(StationStateReport::Shows::Locked)) << journalSince(atTheEnd).toStdString();
        EXPECT_FALSE(journalSince(atTheEnd).contains(u"minute left"_s)) << journalSince(atTheEnd).toStdString();
    }
}

TEST_F(UsageEndTest, OnlyAMembersOrTicketsUsageOffersMemberLogout)
{
    send("START30");
    ASSERT_TRUE(logged(u"window: Time left 0:30"_s)) << m_client->standardError().toStdString();
    EXPECT_FALSE(memberLogoutOffered());

    // A member's usage taken up after a restart of the program: the logout locks at once.
    send("RESUME25,WHOmaria");
    ASSERT_TRUE(logged(u"window: Time left 0:25 - maria"_s)) << m_client->standardError().toStdString();
    EXPECT_TRUE(memberLogoutOffered());
    EXPECT_TRUE(reports(StationStateReport::Shows::Locked));

    // The next customer walks in.
    send("START30");
    ASSERT_TRUE(reports(StationStateReport::Shows::InUse));
    EXPECT_FALSE(memberLogoutOffered());
}

} // namespace
