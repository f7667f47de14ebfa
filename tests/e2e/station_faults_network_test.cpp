// A signed café (`kuv --headless`, three `client --dry-run --key-file` stations on
// 127.0.35.1-3) whose links to the stations fail, with nftables rules on the stations' own
// addresses: 30 % of the datagrams lost on the command ports, then two stations cut off for a
// minute across a Stop and a Start. Once each fault ends, every station shows what the
// server records within two report intervals, and what is billed while a station is locked
// or usable while nobody is billed stays within one report interval and the resend window.

#include "support/stationfaultcafe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LOSS_PERCENT = 30;
constexpr int LOSS_ROUNDS = 4;
// A command and its first resends fall within this; the next command follows.
constexpr int COMMAND_SPACING_MS = 4000;
// Two minutes would be the café's outage; one is enough to see the link go offline (three
// missed reports) and the resend window pass, and keeps the test short.
constexpr int PARTITION_MS = 60000;
constexpr int TIMED_MINUTES = 30;

class NetworkFaultsTest : public StationFaultCafe
{
protected:
    NetworkFaultsTest()
        : StationFaultCafe(35)
    {
    }

    void SetUp() override
    {
        StationFaultCafe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < STATIONS; ++i)
            ASSERT_TRUE(station(i).start()) << station(i).journal().toStdString();
        QString why;
        EXPECT_GE(waitForAgreement({0, 1, 2}, AGREEMENT_MS, &why), 0) << why.toStdString();
    }

    // Every station's carried-out commands of `keyword`.
    int carriedOut(int i, const QString &keyword)
    {
        return int(station(i).journal().count(u"carrying out "_s + keyword + u" "_s));
    }
};

TEST_F(NetworkFaultsTest, ThirtyPercentLossOnTheCommandPortsLeavesNoStationApart)
{
    const quint16 stationPort = port(PortId::ClientCommand);
    const quint16 serverPort = port(PortId::ServerCommand);
    for (int i = 0; i < STATIONS; ++i) {
        // Commands to the station, and its acknowledgements and reports to the server.
        ASSERT_TRUE(faults.dropShare(QHostAddress(), station(i).address, stationPort, LOSS_PERCENT));
        ASSERT_TRUE(faults.dropShare(station(i).address, SERVER, serverPort, LOSS_PERCENT));
    }
    const qint64 faultStart = timeline->nowMs();
    // The last round leaves PC01 and PC03 in use.
    const auto stoppedInRound = [](int round, int i) { return round + 1 < LOSS_ROUNDS || i == 1; };
    for (int round = 0; round < LOSS_ROUNDS; ++round) {
        for (int i = 0; i < STATIONS; ++i)
            startUsage(station(i).pcNo, TIMED_MINUTES);
        ProgramProcess::waitUntil([] { return false; }, COMMAND_SPACING_MS);
        for (int i = 0; i < STATIONS; ++i) {
            if (stoppedInRound(round, i))
                stopUsage(station(i).pcNo);
        }
        ProgramProcess::waitUntil([] { return false; }, COMMAND_SPACING_MS);
    }
    // With reports still getting through, the link stays up.
    for (int i = 0; i < STATIONS; ++i)
        EXPECT_EQ(link(station(i).pcNo), u"online"_s) << station(i).pcNo.toStdString();
    ASSERT_TRUE(faults.clear());

    QString why;
    const qint64 took = waitForAgreement({0, 1, 2}, AGREEMENT_MS, &why);
    EXPECT_GE(took, 0) << why.toStdString();
    printFigure("loss: agreed after the loss ended, ms", took);
    for (int i = 0; i < STATIONS; ++i) {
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

TEST_F(NetworkFaultsTest, APartitionAcrossAStopAndAStartEndsWithTheStationsAgreeing)
{
    // PC01 in use, to be stopped; PC02 idle, to be started; PC03 keeps its link throughout.
    startUsage(station(0).pcNo, TIMED_MINUTES);
    startUsage(station(2).pcNo, TIMED_MINUTES);
    QString why;
    EXPECT_GE(waitForAgreement({0, 1, 2}, AGREEMENT_MS, &why), 0) << why.toStdString();

    ASSERT_TRUE(faults.cutOff(station(0).address));
    ASSERT_TRUE(faults.cutOff(station(1).address));
    const qint64 cut = timeline->nowMs();
    ProgramProcess::waitUntil([] { return false; }, 5000);
    stopUsage(station(0).pcNo);
    startUsage(station(1).pcNo, TIMED_MINUTES);
    const qint64 operated = timeline->nowMs();

    // The API names the lost links before the partition ends; the other stays up.
    const int left = int(PARTITION_MS - (timeline->nowMs() - cut)) - 1000;
    EXPECT_TRUE(apiSays(station(0).pcNo, u"link"_s, u"offline"_s, left)) << faults.rules().toStdString();
    EXPECT_TRUE(apiSays(station(1).pcNo, u"link"_s, u"offline"_s, 1000));
    EXPECT_EQ(link(station(2).pcNo), u"online"_s);
    // Neither cut-off station has seen its command.
    EXPECT_TRUE(station(0).showsInUse());
    EXPECT_FALSE(station(1).showsInUse());
    ProgramProcess::waitUntil([&] { return timeline->nowMs() - cut >= PARTITION_MS; }, PARTITION_MS);
    ASSERT_TRUE(faults.clear());
    const qint64 healed = timeline->nowMs();

    const qint64 took = waitForAgreement({0, 1, 2}, AGREEMENT_MS, &why);
    EXPECT_GE(took, 0) << why.toStdString() << '\n' << serverLog().toStdString();
    printFigure("partition: agreed after it ended, ms", took);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(station(i).pcNo.toStdString());
        EXPECT_TRUE(apiSays(station(i).pcNo, u"link"_s, u"online"_s, REPORT_MS));
        // During the partition the station could not be told; from its end it counts.
        moneyGapSince(i, operated, "partition_whole");
        expectSmallMoneyGap(i, healed, "partition_after");
    }
    expectSmallMoneyGap(2, cut, "partition_untouched");
}

} // namespace
