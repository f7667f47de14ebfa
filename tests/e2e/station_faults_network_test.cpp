// A signed café (`kuv --headless`, four `client --dry-run --key-file` stations on
// 127.0.35.1-4) whose links to the stations fail, with nftables rules on the stations' own
// addresses: 30 % of the datagrams lost on the command ports, then three stations cut off for
// a minute across a Stop, a Start and a member's logout. Once each fault ends, every station
// shows what the server records within two report intervals, and what is billed while a
// station is locked or usable while nobody is billed stays within one report interval and
// the resend window.

#include "support/stationfaultcafe.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr int LOSS_PERCENT = 30;
constexpr int LOSS_ROUNDS = 4;
// A command and its first resends fall within this; the next command follows.
constexpr int COMMAND_SPACING_MS = 4000;
// Two minutes would be the café's outage; one is enough to see the link go offline (three
// missed reports) and the resend window pass, and keeps the test short.
constexpr int PARTITION_MS = 60000;
// The operator stops, starts and the member logs out this far into the partition.
constexpr int OPERATED_AFTER_MS = 5000;
constexpr int TIMED_MINUTES = 30;
constexpr int MEMBER_MINUTES = 45;

class NetworkFaultsTest : public StationFaultCafe
{
protected:
    NetworkFaultsTest()
        : StationFaultCafe(35, 4)
    {
    }

    void SetUp() override
    {
        StationFaultCafe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMember(u"bob"_s, u"secret"_s, MEMBER_MINUTES);
        for (int i = 0; i < stationCount(); ++i)
            ASSERT_TRUE(station(i).start()) << station(i).journal().toStdString();
        QString why;
        EXPECT_GE(waitForAgreement(allStations(), AGREEMENT_MS, &why), 0) << why.toStdString();
    }

    // How often the station carried out a command `keyword`.
    int carriedOut(int i, const QString &keyword)
    {
        return int(station(i).journal().count(u"carrying out "_s + keyword + u" "_s));
    }
};

TEST_F(NetworkFaultsTest, ThirtyPercentLossOnTheCommandPortsLeavesNoStationApart)
{
    const quint16 stationPort = port(PortId::ClientCommand);
    const quint16 serverPort = port(PortId::ServerCommand);
    for (int i = 0; i < stationCount(); ++i) {
        // Commands to the station, and its acknowledgements and reports to the server.
        ASSERT_TRUE(faults.dropShare(QHostAddress(), station(i).address, stationPort, LOSS_PERCENT));
        ASSERT_TRUE(faults.dropShare(station(i).address, SERVER, serverPort, LOSS_PERCENT));
    }
    const qint64 faultStart = timeline->nowMs();
    // The last round leaves PC01 and PC03 in use.
    const auto stoppedInRound = [](int round, int i) { return round + 1 < LOSS_ROUNDS || i == 1; };
    for (int round = 0; round < LOSS_ROUNDS; ++round) {
        for (int i = 0; i < stationCount(); ++i)
            startUsage(station(i).pcNo, TIMED_MINUTES);
        letTimePass(COMMAND_SPACING_MS);
        for (int i = 0; i < stationCount(); ++i) {
            if (stoppedInRound(round, i))
                stopUsage(station(i).pcNo);
        }
        letTimePass(COMMAND_SPACING_MS);
    }
    // With reports still getting through, the link stays up.
    for (int i = 0; i < stationCount(); ++i)
        EXPECT_EQ(link(station(i).pcNo), u"online"_s) << station(i).pcNo.toStdString();
    ASSERT_TRUE(faults.clear());

    QString why;
    const qint64 took = waitForAgreement(allStations(), AGREEMENT_MS, &why);
    EXPECT_GE(took, 0) << why.toStdString();
    printFigure("loss: agreed after the loss ended, ms", took);
    for (int i = 0; i < stationCount(); ++i) {
        SCOPED_TRACE(station(i).pcNo.toStdString());
        const int locks = stoppedInRound(LOSS_ROUNDS - 1, i) ? LOSS_ROUNDS : LOSS_ROUNDS - 1;
        // Resent commands are carried out once: never more STARTs or LOCKs than were given
        // (a correction stands in for a command that was missed).
        EXPECT_LE(carriedOut(i, u"START"_s), LOSS_ROUNDS);
        EXPECT_LE(carriedOut(i, u"LOCK"_s), locks);
        const std::string name = station(i).pcNo.toStdString();
        printFigure("loss: " + name + " STARTs carried out of " + std::to_string(LOSS_ROUNDS),
                    carriedOut(i, u"START"_s));
        printFigure("loss: " + name + " LOCKs carried out of " + std::to_string(locks), carriedOut(i, u"LOCK"_s));
        // Over the whole run, every lost command's cost together.
        expectSmallMoneyGap(i, faultStart, "loss");
    }
}

TEST_F(NetworkFaultsTest, APartitionAcrossAStopAStartAndALogoutEndsWithTheStationsAgreeing)
{
    // PC01 in use, to be stopped; PC02 idle, to be started; bob on PC04, to log out; PC03
    // keeps its link throughout.
    startUsage(station(0).pcNo, TIMED_MINUTES);
    startUsage(station(2).pcNo, TIMED_MINUTES);
    memberLogsIn(3, u"bob"_s, u"secret"_s);
    QString why;
    EXPECT_GE(waitForAgreement(allStations(), AGREEMENT_MS, &why), 0) << why.toStdString();
    backdateUsage(station(3).pcNo, MEMBER_USAGE_SECONDS);
    const QDateTime loggedIn = usageStart(station(3).pcNo);

    const QList<int> cutOff{0, 1, 3};
    for (int i : cutOff)
        ASSERT_TRUE(faults.cutOff(station(i).address));
    const qint64 cut = timeline->nowMs();
    letTimePass(OPERATED_AFTER_MS);
    stopUsage(station(0).pcNo);
    startUsage(station(1).pcNo, TIMED_MINUTES);
    const qsizetype logout = station(3).journalMark();
    station(3).script({u"trigger mnuLogout"_s});
    const QDateTime loggedOut = QDateTime::currentDateTime();
    const qint64 operated = timeline->nowMs();

    // The API names the lost links before the partition ends (a station with a command
    // unanswered after the resend window, the other after three missed reports); the other
    // stays up.
    const auto left = [&] { return int(PARTITION_MS - (timeline->nowMs() - cut)) - 1000; };
    for (int i : cutOff)
        EXPECT_TRUE(apiSays(station(i).pcNo, u"link"_s, u"offline"_s, left()))
            << station(i).pcNo.toStdString() << '\n' << faults.rules().toStdString();
    EXPECT_EQ(link(station(2).pcNo), u"online"_s);
    // No cut-off station has heard of its command; the member's locked at once.
    EXPECT_TRUE(station(0).showsInUse());
    EXPECT_FALSE(station(1).showsInUse());
    EXPECT_FALSE(station(3).showsInUse());
    ProgramProcess::waitUntil([&] { return timeline->nowMs() - cut >= PARTITION_MS; }, PARTITION_MS);
    ASSERT_TRUE(faults.clear());
    const qint64 healed = timeline->nowMs();

    const qint64 took = waitForAgreement(allStations(), AGREEMENT_MS, &why);
    EXPECT_GE(took, 0) << why.toStdString() << '\n' << serverLog().toStdString();
    printFigure("partition: agreed after it ended, ms", took);
    // The stations whose command went unanswered through the resend window are named
    // unreachable in the activity log, once each.
    for (int i : {0, 1})
        EXPECT_EQ(serverLog().count(u"Station "_s + station(i).pcNo + u" does not answer: unreachable"_s), 1)
            << serverLog().toStdString();
    expectChargedTo(u"bob"_s, MEMBER_MINUTES, loggedIn, loggedOut, "partition");
    // A report of the locked station may reach the server before its held logout: no
    // correction opens the station again for the member who left.
    EXPECT_FALSE(station(3).openedSince(logout)) << station(3).journal().toStdString();
    for (int i : cutOff) {
        SCOPED_TRACE(station(i).pcNo.toStdString());
        EXPECT_TRUE(apiSays(station(i).pcNo, u"link"_s, u"online"_s, REPORT_MS));
        // During the partition the station could not be told; from its end it counts.
        moneyGapSince(i, operated, "partition_whole");
        expectSmallMoneyGap(i, healed, "partition_after");
    }
    expectSmallMoneyGap(2, cut, "partition_untouched");
}

} // namespace
