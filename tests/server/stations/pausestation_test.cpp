// Pause and continue: the break is counted into PAUSEMIN by the tick while USED and REMAIN
// go on, continuing is a start of the station in use, and the charge deducts the break. An
// idle station cannot be paused.

#include "common/rounding.h"
#include "server/stations/pausestation.h"
#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Runs stations through start, pause, continue and stop on a clock moved by hand, and reads the
// station row back after each step. PauseStation puts a station on its break, and StartStation on
// that same station ends it. Break minutes grow only when Tick runs, so a test has to move the
// clock and then tick before it looks at the counters. Stopping turns the row into a usage record,
// where the break shows up in the charge.
constexpr qint64 TICK_SECONDS = 20;

class PauseStationTest : public ::testing::Test
{
protected:
    // A station started at ten o'clock with 60 minutes at 20 an hour.
    qint64 startedStation()
    {
        const qint64 id = f.addStation(u"PC03"_s, u"127.0.0.3"_s,
                                       {{PcColumn::SETMIN, 60}, {PcColumn::RATEPERHOUR, 20},
                                        {PcColumn::STATUS, StationStatus::OPEN}});
        f.operations.StartStation(id, 0, f.inputs());
        return id;
    }

    void tickAfter(qint64 seconds)
    {
        // The clock moves first because the tick measures up to the current time; the other way
        // round, the new seconds would wait for the next tick.
        f.clock.advanceSeconds(seconds);
        f.operations.Tick();
    }

    StationFixture f;
};

TEST_F(PauseStationTest, ABreakOverThreeTicksIsCountedAndDeductedFromTheCharge)
{
    // With a minimum percent of 0 the amount is plain minutes times rate. A minimum of 50, for
    // example, would lift 29 minutes to half an hour.
    f.setVariable(u"MINIMUM_%_RATEPERHR"_s, u"0"_s);
    const qint64 id = startedStation();
    tickAfter(5 * 60);
    const QString pausedAt = f.when(0);

    EXPECT_EQ(PauseStation(f.context, id), PauseOutcome::Paused);
    EXPECT_EQ(f.station(id)[u"PAUSEDT"_s].toString(), pausedAt);
    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), StationStatus::PAUSE);
    f.clock.advanceSeconds(10);
    // A second pause ten seconds later must keep the first PAUSEDT, or those ten seconds would
    // drop out of the break.
    EXPECT_EQ(PauseStation(f.context, id), PauseOutcome::AlreadyPaused);
    EXPECT_EQ(f.station(id)[u"PAUSEDT"_s].toString(), pausedAt);

    // Ten seconds have already passed, so this tick falls 20 seconds after the pause. Three ticks
    // of 20 seconds, each counted as 0.33 minutes, give 0.99 rather than 1.
    tickAfter(TICK_SECONDS - 10);
    tickAfter(TICK_SECONDS);
    tickAfter(TICK_SECONDS);
    QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[u"PAUSEMIN"_s].toDouble(), 0.99);
    // PAUSEDT has moved up to the last tick, so the next tick adds only what came after it.
    EXPECT_EQ(row[u"PAUSEDT"_s].toString(), f.when(0));
    EXPECT_DOUBLE_EQ(row[u"USED"_s].toDouble(), 6);
    EXPECT_DOUBLE_EQ(row[u"REMAIN"_s].toDouble(), 54);

    // The part of the break after the last tick is not counted.
    f.clock.advanceSeconds(15);
    // Continuing sends the 54 minutes that remain, not the 60 that were set.
    f.operations.StartStation(id, 0, f.inputs());
    row = f.station(id);
    EXPECT_TRUE(row[u"PAUSEDT"_s].isNull());
    EXPECT_EQ(row[u"STATUS"_s].toString(), StationStatus::STARTED);
    EXPECT_EQ(f.sender.datagrams(), (QList<QByteArray>{"START60", "START54"}));
    tickAfter(TICK_SECONDS);
    EXPECT_DOUBLE_EQ(f.station(id)[u"PAUSEMIN"_s].toDouble(), 0.99);

    f.clock.setNow(StationFixture::TEN_O_CLOCK.addSecs(30 * 60));
    f.operations.Tick();
    f.operations.StopStation(id, f.inputs());
    const QList<QVariantMap> records = f.usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0][u"USEDMINS"_s].toDouble(), 29); // 30 - 0.99, whole
    EXPECT_DOUBLE_EQ(records[0][u"PAUSEMIN"_s].toDouble(), 0.99);
    EXPECT_DOUBLE_EQ(records[0][u"AMOUNT"_s].toDouble(), roundCurrency(20.0 / 60 * 29));
}

TEST_F(PauseStationTest, APauseSendsNothingAndLeavesTheTickOn)
{
    const qint64 id = startedStation();
    // The start has sent its own datagram; clearing it makes the list speak for the pause alone.
    f.sender.sent.clear();
    f.tick.switchOn();

    EXPECT_EQ(PauseStation(f.context, id), PauseOutcome::Paused);

    EXPECT_TRUE(f.sender.sent.isEmpty());
    EXPECT_TRUE(f.tick.isOn());
    // The start was logged earlier, so finding the pause first shows that the newest entry leads.
    EXPECT_EQ(f.log.entries().first().message, u"Pause -> PC03"_s);
}

// PAUSE_LOCKS_STATION 1 makes the pause lock the station and the continue give it back its
// remaining minutes (a member's or ticket's station by RESUME, so it shows the member's
// logout again); absent or 0, the pause is bookkeeping alone, as it always was.
TEST_F(PauseStationTest, PauseLocksTheStationOnlyWhereTheCafeSaysSo)
{
    const struct {
        const char *name;
        std::optional<QString> variable;
        QString member; // empty: an anonymous usage
        bool reports;   // the station program reports its state, and knows RESUME
        QList<QByteArray> atPause;
        QByteArray atContinue;
    } cases[] = {
        {"absent", std::nullopt, {}, true, {}, "START55"},
        {"zero", u"0"_s, u"bob"_s, true, {}, "START55"},
        {"one, anonymous", u"1"_s, {}, true, {"LOCK"}, "START55"},
        {"one, member", u"1"_s, u"bob"_s, true, {"LOCK"}, "RESUME55,WHObob"},
        {"one, ticket", u" 1 "_s, u"4711-0815"_s, true, {"LOCK"}, "RESUME55,WHO4711-0815"},
        {"one, member on a station that never reported", u"1"_s, u"bob"_s, false, {"LOCK"}, "START55"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StationFixture g;
        if (c.variable)
            g.setVariable(StationOperations::PAUSE_LOCKS_VARIABLE, *c.variable);
        else
            g.exec(u"DELETE FROM INITVAR WHERE ID = ?"_s, {StationOperations::PAUSE_LOCKS_VARIABLE});
        const qint64 id = g.addStationInUse(u"PC03"_s, 5, {{PcColumn::SETMIN, 60}, {PcColumn::USED, 5},
                                                          {PcColumn::REMAIN, 55}});
        if (!c.member.isEmpty())
            g.exec(u"UPDATE PC SET MEMBER = ?, MEMBERFLAG = 1 WHERE PCID = ?"_s, {c.member, id});
        if (c.reports)
            g.sender.reportingStations.insert(g.station(id)[u"IP"_s].toString().trimmed());

        EXPECT_EQ(g.operations.PauseStation(id), PauseOutcome::Paused);
        EXPECT_EQ(g.sender.datagrams(), c.atPause);
        g.sender.sent.clear();
        g.operations.StartStation(id, 0, g.inputs());
        EXPECT_EQ(g.sender.datagrams(), QList<QByteArray>{c.atContinue});
        EXPECT_EQ(g.station(id)[u"STATUS"_s].toString(), StationStatus::STARTED);
    }
}

TEST_F(PauseStationTest, AnIdleStationIsNotPausedSoItsNextUsageStartsUnpaused)
{
    const qint64 id = f.addStation(u"PC04"_s, u"127.0.0.4"_s,
                                   {{PcColumn::SETMIN, 30}, {PcColumn::STATUS, StationStatus::STOP}});
    f.tick.switchOn();

    EXPECT_EQ(PauseStation(f.context, id), PauseOutcome::NotInUse);
    EXPECT_TRUE(f.station(id)[u"PAUSEDT"_s].isNull());
    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), StationStatus::STOP);
    EXPECT_TRUE(f.tick.isOn());

    // Had the refused pause left a mark, these ten idle minutes could be counted as a break of the
    // next usage.
    f.clock.advanceSeconds(10 * 60);
    f.operations.StartStation(id, 0, f.inputs());
    tickAfter(5 * 60);
    EXPECT_DOUBLE_EQ(f.station(id)[u"PAUSEMIN"_s].toDouble(), 0);
}

// A rate that changes with the hour needs the pauses where they lay: each pause's beginning
// and end are kept with the usage until the station is cleared.
TEST_F(PauseStationTest, EveryPauseIsKeptWhereItLay)
{
    const qint64 id = startedStation();
    const auto at = [](int minutes) {
        return QString::number(StationFixture::TEN_O_CLOCK.addSecs(minutes * 60).toSecsSinceEpoch());
    };
    const QList<std::pair<int, int>> pauses{{5, 15}, {20, 22}};
    // The log begins with the instant the usage began.
    QString expected = u'@' + at(0) + u';';
    for (const auto &[from, until] : pauses) {
        f.clock.setNow(StationFixture::TEN_O_CLOCK.addSecs(from * 60));
        ASSERT_EQ(PauseStation(f.context, id), PauseOutcome::Paused);
        EXPECT_EQ(f.station(id)[u"PAUSES"_s].toString(), expected + at(from) + u'-');
        f.clock.setNow(StationFixture::TEN_O_CLOCK.addSecs(until * 60));
        f.operations.StartStation(id, 0, f.inputs());
        expected += at(from) + u'-' + at(until) + u';';
        EXPECT_EQ(f.station(id)[u"PAUSES"_s].toString(), expected);
    }

    f.operations.StopStation(id, f.inputs());
    EXPECT_TRUE(f.station(id)[u"PAUSES"_s].toString().isEmpty());
}

TEST_F(PauseStationTest, AMissingStationIsAFailure)
{
    EXPECT_EQ(PauseStation(f.context, 4711), PauseOutcome::Failed);
}

} // namespace
