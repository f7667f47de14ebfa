// A signed café (`kuv --headless`, three `client --dry-run --key-file` stations on
// 127.0.36.1-3) whose programs fail: the station programs killed (SIGKILL) in the middle of a
// timed, an open-ended and a member's usage and started again 2 s later; the server killed
// while a member logs out and started again a minute later; station clocks 40 s ahead and
// behind (libfaketime in those programs only). Once each fault ends, every station shows
// what the server records within two report intervals, a held logout is charged to its
// moment, and what is billed while a station is locked stays within one report interval and
// the resend window.

#include "support/shiftedclock.h"
#include "support/stationfaultcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr int TIMED_MINUTES = 30;
constexpr int MEMBER_MINUTES = 45;
// The station program's unit starts it again after this.
constexpr int RESTART_DELAY_MS = 2000;
// The café's outage was 90 s; a minute keeps a logout charged at its arrival a minute off.
constexpr int SERVER_OUTAGE_MS = 60000;
// The member logs out this far into it.
constexpr int LOGOUT_AFTER_MS = 3000;
constexpr qint64 CLOCK_OFFSET_SECONDS = 40;
// The measured offset: the report's journey and the second it was stamped in.
constexpr double OFFSET_TOLERANCE_SECONDS = 3;

class RestartFaultsTest : public StationFaultCafe
{
protected:
    RestartFaultsTest()
        : StationFaultCafe(36)
    {
    }

    void SetUp() override
    {
        StationFaultCafe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMember(u"bob"_s, u"secret"_s, MEMBER_MINUTES);
    }

    void startStations(const QList<int> &which)
    {
        for (int i : which)
            ASSERT_TRUE(station(i).start()) << station(i).journal().toStdString();
    }

    void expectAgreementWithin(const QList<int> &which, int timeoutMs, const std::string &figure)
    {
        QString why;
        const qint64 took = waitForAgreement(which, timeoutMs, &why);
        EXPECT_GE(took, 0) << why.toStdString() << '\n' << serverLog().toStdString();
        printFigure(figure, took);
    }
};

TEST_F(RestartFaultsTest, StationProgramsKilledMidUsageTakeTheirUsagesUpAgain)
{
    startStations(allStations());
    startUsage(station(0).pcNo, TIMED_MINUTES);
    startUsage(station(1).pcNo, 0);
    memberLogsIn(2, u"bob"_s, u"secret"_s);
    expectAgreementWithin(allStations(), AGREEMENT_MS, "station kill: agreed before, ms");

    const qint64 killed = timeline->nowMs();
    for (int i = 0; i < stationCount(); ++i)
        station(i).kill();
    letTimePass(RESTART_DELAY_MS);
    startStations(allStations());
    expectAgreementWithin(allStations(), AGREEMENT_MS, "station kill: agreed after the restart, ms");
    for (int i = 0; i < stationCount(); ++i) {
        SCOPED_TRACE(station(i).pcNo.toStdString());
        EXPECT_TRUE(station(i).says(u"carrying out RESUME"_s, 1000)) << station(i).journal().toStdString();
        expectSmallMoneyGap(i, killed, "station_kill");
    }

    // The member's station came back with its logout: the member logs out there.
    backdateUsage(station(2).pcNo, MEMBER_USAGE_SECONDS);
    station(2).script({u"trigger mnuLogout"_s});
    EXPECT_TRUE(serverSays(u"Member logout -> bob"_s)) << station(2).journal().toStdString();
    EXPECT_FALSE(station(2).journal().contains(u"script: cannot trigger mnuLogout"_s));
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return rowOf(u"SELECT COUNT(*) AS N FROM ACCOUNTING WHERE MEMBER = 'bob'"_s)[u"N"_s].toInt() == 1; },
        WAIT_MS))
        << dump(u"ACCOUNTING"_s).toStdString() << dump(u"PC"_s).toStdString() << serverLog().toStdString();
}

TEST_F(RestartFaultsTest, AMemberLogoutDuringAServerOutageIsChargedToItsMoment)
{
    startStations(allStations());
    startUsage(station(0).pcNo, TIMED_MINUTES);
    memberLogsIn(2, u"bob"_s, u"secret"_s);
    expectAgreementWithin(allStations(), AGREEMENT_MS, "server kill: agreed before, ms");
    backdateUsage(station(2).pcNo, MEMBER_USAGE_SECONDS);
    const QDateTime loggedIn = usageStart(station(2).pcNo);
    ASSERT_TRUE(loggedIn.isValid());

    killServer();
    letTimePass(LOGOUT_AFTER_MS);
    // The member logs out: the station locks at once and keeps its logout for the server.
    const qsizetype logout = station(2).journalMark();
    station(2).script({u"trigger mnuLogout"_s});
    const QDateTime loggedOut = QDateTime::currentDateTime();
    EXPECT_TRUE(station(2).says(u"script: trigger mnuLogout"_s));
    EXPECT_FALSE(station(2).showsInUse());
    letTimePass(SERVER_OUTAGE_MS - LOGOUT_AFTER_MS);
    startServer();
    const qint64 restarted = timeline->nowMs();

    expectChargedTo(u"bob"_s, MEMBER_MINUTES, loggedIn, loggedOut, "server kill");
    // A report of the locked station may reach the restarted server before its held
    // logout: no correction opens the station again for the member who left.
    EXPECT_FALSE(station(2).openedSince(logout)) << station(2).journal().toStdString();
    // The timed usage ran on across the outage and its station shows it.
    expectAgreementWithin(allStations(), AGREEMENT_MS, "server kill: agreed after the restart, ms");
    expectSmallMoneyGap(0, restarted, "server_kill");
}

TEST_F(RestartFaultsTest, StationClocksFortySecondsOffAreNamedAndAgreeOnceRight)
{
    if (!ShiftedClock::available())
        GTEST_SKIP() << "libfaketime is not installed";
    ShiftedClock ahead(CLOCK_OFFSET_SECONDS);
    ShiftedClock behind(-CLOCK_OFFSET_SECONDS);
    ASSERT_TRUE(station(0).start(ahead.environment())) << station(0).journal().toStdString();
    ASSERT_TRUE(station(1).start(behind.environment())) << station(1).journal().toStdString();
    startStations({2});

    // The server names both, with their offsets, and still takes the third.
    const struct {
        int station;
        double offset;
    } skewed[] = {{0, double(CLOCK_OFFSET_SECONDS)}, {1, -double(CLOCK_OFFSET_SECONDS)}};
    for (const auto &s : skewed) {
        const QString pcNo = station(s.station).pcNo;
        SCOPED_TRACE(pcNo.toStdString());
        EXPECT_TRUE(apiSays(pcNo, u"link"_s, u"refusing"_s, AGREEMENT_MS)) << serverLog().toStdString();
        const QJsonObject api = listed(pcNo);
        EXPECT_EQ(api.value(u"link_reason"_s).toString(), u"clock"_s);
        EXPECT_NEAR(api.value(u"clock_offset_seconds"_s).toDouble(), s.offset, OFFSET_TOLERANCE_SECONDS)
            << QJsonDocument(api).toJson().toStdString();
    }
    EXPECT_TRUE(apiSays(station(2).pcNo, u"link"_s, u"online"_s, AGREEMENT_MS));

    // Started while their clocks are off: they refuse the server's START.
    startUsage(station(0).pcNo, TIMED_MINUTES);
    startUsage(station(1).pcNo, TIMED_MINUTES);
    for (const auto &s : skewed) {
        EXPECT_TRUE(station(s.station).says(u"refused: older than 30 s"_s)) << station(s.station).journal().toStdString();
        EXPECT_FALSE(station(s.station).showsInUse());
    }

    ASSERT_TRUE(ahead.shiftBy(0));
    ASSERT_TRUE(behind.shiftBy(0));
    const qint64 righted = timeline->nowMs();
    expectAgreementWithin(allStations(), AGREEMENT_MS, "clock: agreed after the clocks were right, ms");
    for (const auto &s : skewed) {
        const QString pcNo = station(s.station).pcNo;
        SCOPED_TRACE(pcNo.toStdString());
        EXPECT_EQ(link(pcNo), u"online"_s);
        EXPECT_NEAR(listed(pcNo).value(u"clock_offset_seconds"_s).toDouble(), 0, OFFSET_TOLERANCE_SECONDS);
        expectSmallMoneyGap(s.station, righted, "clock");
    }
}

} // namespace
