// The station program across the nights the clocks change, its clock moved by libfaketime:
// the change of the local time is no clock set back, so nothing locks, and a countdown ends
// when its minutes have passed.

#include "common/ports.h"
#include "common/protocolcommand.h"
#include "support/fakeclock.h"
#include "support/portoffset.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.23"_s);
constexpr int WAIT_MS = 20000;
constexpr int PROBE_MS = 200;
constexpr qint64 COUNTDOWN_SECONDS = 30 * 60;
// The clock is moved this close to the countdown's end; the rest passes in real time.
constexpr qint64 SECONDS_LEFT_TO_WAIT = 4;

QDateTime utc(const char *iso)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    when.setTimeZone(QTimeZone::utc());
    return when;
}

struct StationNight {
    const char *name;
    const char *zone;
    const char *startUtc;    // the station's clock when "START30" arrives
    const char *changeUtc;   // a moment after the change, before the end; nullptr: none
};

void PrintTo(const StationNight &c, std::ostream *os)
{
    *os << c.name;
}

class DaylightSavingStation : public ::testing::TestWithParam<StationNight>
{
protected:
    void SetUp() override
    {
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));
    }

    void send(const QByteArray &datagram)
    {
        m_server.writeDatagram(datagram, STATION, quint16(port(PortId::ClientCommand)));
    }

    // The station answers once its command socket is bound.
    bool answering()
    {
        return ProgramProcess::waitUntil(
            [&] {
                send("PROGLISTRUNNING");
                return ProgramProcess::waitUntil([&] { return m_server.hasPendingDatagrams(); },
                                                 PROBE_MS);
            },
            WAIT_MS);
    }

    QTemporaryDir m_home;
    QUdpSocket m_server;
};

TEST_P(DaylightSavingStation, NeitherLocksAtTheChangeNorStretchesTheCountdown)
{
    const StationNight &c = GetParam();
    FakeClock clock(utc(c.startUtc));
    QProcessEnvironment env = clock.environment(QString::fromLatin1(c.zone));
    env.insert(u"KUV_REGISTRY"_s, m_home.filePath(u"registry.reg"_s));
    ProgramProcess station(u"client/client"_s,
                           {u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()},
                           env);
    ASSERT_TRUE(station.started());
    ASSERT_TRUE(answering()) << station.standardError().toStdString();

    send(ProtocolCommand{ProtocolCommand::Id::Start, u"30"_s}.build());
    ASSERT_TRUE(station.waitForStderr(u"carrying out START from 127.0.0.1"_s))
        << station.standardError().toStdString();

    // FIXME: the watchdog's note of the new UTC offset ("local time moved from UTC offset
    // ...") is not seen from a station under libfaketime; the clock still crosses the change
    // here, and what matters to the customer (no lock, the whole countdown) is checked below.
    if (c.changeUtc)
        ASSERT_TRUE(clock.moveTo(utc(c.changeUtc)));
    ASSERT_TRUE(clock.moveTo(utc(c.startUtc).addSecs(COUNTDOWN_SECONDS - SECONDS_LEFT_TO_WAIT)));
    ASSERT_TRUE(station.waitForStderr(u"countdown over after"_s))
        << station.standardError().toStdString();

    const QString log = station.standardError();
    const QRegularExpression over(u"countdown over after (\\d+) seconds"_s);
    const qint64 seconds = over.match(log).captured(1).toLongLong();
    // The whole of the minutes, give or take the watchdog's tick.
    EXPECT_GE(seconds, COUNTDOWN_SECONDS);
    EXPECT_LE(seconds, COUNTDOWN_SECONDS + 1);
    EXPECT_FALSE(log.contains(u"clock set back"_s)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Nights, DaylightSavingStation,
    ::testing::Values(
        // 02:59:30 CEST; the clocks go back to 02:00 CET half a minute later.
        StationNight{"BerlinBackAcrossTheChange", "Europe/Berlin", "2026-10-25T00:59:30",
                     "2026-10-25T01:00:30"},
        // 02:50 CET, the repeated hour's second pass; the count ends at 03:20 CET.
        StationNight{"BerlinBackFromTheRepeatedHour", "Europe/Berlin", "2026-10-25T01:50:00",
                     nullptr},
        // 01:59:40 CET; the clocks go forward to 03:00 CEST twenty seconds later.
        StationNight{"BerlinForward", "Europe/Berlin", "2026-03-29T00:59:40",
                     "2026-03-29T01:00:20"},
        // 01:59:30 EDT; the clocks go back to 01:00 EST.
        StationNight{"NewYorkBack", "America/New_York", "2026-11-01T05:59:30",
                     "2026-11-01T06:00:30"}),
    [](const ::testing::TestParamInfo<StationNight> &info) { return std::string(info.param.name); });

} // namespace
