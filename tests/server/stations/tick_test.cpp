// The time-keeping tick: USED, REMAIN and PAUSEMIN from the clock, the time's up with its
// usage record, log line and announcement, the guard against a second walk, and a failed
// database step that leaves the tick running.

#include "server/stations/stationstatus.h"
#include "support/refusingtrigger.h"
#include "support/stationfixture.h"

#include <QSignalSpy>
#include <functional>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Calls Tick() by hand on a StationFixture, whose clock moves only when a test advances it, then
// reads back the station row, usage records, log, announcements and tick switch. The Update table
// checks the arithmetic of usages that still have time, and the tests after it check how a usage
// ends. Two tests queue a zero timer that fires inside the walk, at the point where the tick
// yields to the event loop. The last ones make a database step fail and check that the tick can
// carry on.
struct UpdateCase {
    const char *name;
    qint64 secondsSinceStart; // negative: the clock is behind START
    // Counts back to PAUSEDT only; pause time booked earlier goes in pauseMin.
    qint64 secondsPaused;     // 0: not paused
    double setMin, freeMin, pauseMin;
    // expected
    double used, remain, pauseMinAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name instead of
// the struct's raw bytes.
void PrintTo(const UpdateCase &c, std::ostream *os)
{
    *os << c.name;
}

class Update : public ::testing::TestWithParam<UpdateCase>
{
protected:
    StationFixture f;
};

TEST_P(Update, BringsTheUsageUpToDate)
{
    const UpdateCase &c = GetParam();
    // The offset is negated, so -300 puts START five minutes ahead of the clock. REMAIN starts at
    // the full allowance, as if no tick had run yet.
    PcFields fields{{PcColumn::START, f.when(-double(c.secondsSinceStart))},
                    {PcColumn::SETMIN, c.setMin}, {PcColumn::FREEMIN, c.freeMin},
                    {PcColumn::PAUSEMIN, c.pauseMin}, {PcColumn::REMAIN, c.setMin + c.freeMin}};
    if (c.secondsPaused > 0)
        fields.append({PcColumn::PAUSEDT, f.when(-double(c.secondsPaused))});
    // The minutes argument is 0 because the START in the fields is the one the expected figures
    // are reckoned from.
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 0, fields);

    f.operations.Tick();

    const QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("USED")].toDouble(), c.used);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), c.remain);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("PAUSEMIN")].toDouble(), c.pauseMinAfter);
    // A running pause is booked up to now and PAUSEDT moves to now, so the next tick adds only the
    // seconds since. With the clock behind START neither PAUSEDT nor PAUSEMIN may change.
    if (c.secondsPaused == 0)
        EXPECT_TRUE(row[QStringLiteral("PAUSEDT")].isNull());
    else if (c.secondsSinceStart >= 0)
        EXPECT_EQ(row[QStringLiteral("PAUSEDT")].toString(), f.when(0));
    else
        EXPECT_EQ(row[QStringLiteral("PAUSEDT")].toString(), f.when(-double(c.secondsPaused)));
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::STARTED);
    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_TRUE(f.tick.isOn());
}

// 125 s is 2.08 minutes, leaving 30 - 2.08 = 27.92. A pause does not lower USED: 600 s still
// counts as 10 minutes, while 40 s adds 0.67 to the 1.5 already paused, giving 2.17. With the
// clock behind START, USED stops at 0 instead of going negative, so REMAIN is the full 30 + 5.
const UpdateCase UPDATE_CASES[] = {
    {"MinutesFromSeconds", 125, 0, 30, 0, 0, 2.08, 27.92, 0},
    {"FreeMinutesCountInRemain", 125, 0, 30, 10, 0, 2.08, 37.92, 0},
    {"PausedCountsBothWays", 600, 40, 30, 0, 1.5, 10, 20, 2.17},
    {"ClockBehindStart", -300, 0, 30, 5, 0, 0, 35, 0},
    {"ClockBehindStartLeavesThePause", -300, 40, 30, 0, 1.5, 0, 30, 1.5},
    {"OpenTimeNeverRunsOut", 3 * 3600, 0, 9999, 0, 0, 180, 9819, 0},
    {"OpenEndedMember", 10 * 3600, 0, 999999, 0, 0, 600, 999399, 0},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tick, Update, ::testing::ValuesIn(UPDATE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Tick, OneMinuteUsageEndsOnTheTickAfterItsLastMinute)
{
    StationFixture f;
    // With this at 0, the amount expected below is simply minutes times rate.
    f.setVariable(QStringLiteral("MINIMUM_%_RATEPERHR"), QStringLiteral("0"));
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 1}, {PcColumn::RATEPERHOUR, 30}});
    f.operations.StartStation(id, 0, f.inputs());

    // USED and REMAIN after 20, 40 and 60 seconds.
    const struct {
        double used;
        double remain;
    } ticks[] = {{0.33, 0.67}, {0.67, 0.33}, {1, 0}};
    for (const auto &expected : ticks) {
        // Each tick reckons from START rather than adding to the last USED, so rounding does not
        // pile up: three times 0.33 would be 0.99, but the third tick gives 1.
        f.clock.advanceSeconds(20);
        f.operations.Tick();
        EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("USED")].toDouble(), expected.used);
        EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("REMAIN")].toDouble(), expected.remain);
    }
    // REMAIN has just reached exactly 0, and that alone does not end the usage on the same tick.
    EXPECT_TRUE(f.usageRecords().isEmpty());

    f.clock.advanceSeconds(20);
    f.operations.Tick();

    const QVariantMap row = f.station(id);
    EXPECT_TRUE(row[QStringLiteral("START")].isNull());
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::TIMES_UP);
    ASSERT_EQ(f.usageRecords().size(), 1);
    // 80 seconds have passed, but only the one minute set is charged: 1 / 60 × 30 = 0.5.
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("USEDMINS")].toDouble(), 1);
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("AMOUNT")].toDouble(), 0.5);
    EXPECT_EQ(f.usageRecords()[0][QStringLiteral("ADMIN")].toString(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(f.logMessages().last(), QStringLiteral("Time's up -> PC1 Used Minutes 1"));
    EXPECT_EQ(f.said, QStringList{QStringLiteral("PC1. times up!!!")});
    // The station ends the usage by its own countdown: nothing is sent.
    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"START1"});
    EXPECT_TRUE(f.tick.isOn());
}

TEST(Tick, UsageWithoutMinutesEndsWithoutRecord)
{
    StationFixture f;
    // Left so by an older console, which started such usages from the minutes box.
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 0,
                                        {{PcColumn::SETMIN, 0}, {PcColumn::REMAIN, 0}});

    f.clock.advanceSeconds(20);
    f.operations.Tick();

    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_EQ(f.station(id)[QStringLiteral("STATUS")].toString(), StationStatus::STOP);
    EXPECT_EQ(f.logMessages().last(), QStringLiteral("Time's up -> PC1 Used Minutes 0"));
    EXPECT_EQ(f.said, QStringList{QStringLiteral("PC1. times up!!!")});
}

TEST(Tick, ConsoleInputsChargeTheTimedOutUsage)
{
    StationFixture f;
    // Tick() takes no inputs, unlike StartStation, so the rate and user name for a usage it ends
    // come from this callback.
    f.operations.setInputsSource([] {
        ConsoleInputs inputs;
        inputs.defaultRate = QStringLiteral("60");
        inputs.userName = QStringLiteral("jose");
        return inputs;
    });
    f.addStationInUse(QStringLiteral("PC1"), 31,
                      {{PcColumn::SETMIN, 30}, {PcColumn::USED, 30.5}, {PcColumn::REMAIN, -0.5}});

    f.operations.Tick();

    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_EQ(f.usageRecords()[0][QStringLiteral("ADMIN")].toString(), QStringLiteral("jose"));
    // The test sets no rate on the row, so the default of 60 per hour applies. The 30 minutes set
    // are charged, not the 30.5 in USED or the 31 since START.
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("AMOUNT")].toDouble(), 30);
}

// A station whose time is up, first in the walk's order (by address).
void addTimedOutStationFirst(StationFixture &f)
{
    f.addStation(QStringLiteral("PC0"), QStringLiteral("127.0.0.1"),
                 {{PcColumn::START, f.when(-31 * 60)}, {PcColumn::SETMIN, 30},
                  {PcColumn::USED, 30.5}, {PcColumn::REMAIN, -0.5}});
}

// The walk runs to its end without giving the event loop a turn: an operation or a tick
// that is due meanwhile runs after it, on the rows the walk has written, and keeps what it
// writes.
TEST(Tick, OperationsDueDuringTheWalkRunAfterItAndKeepTheirChanges)
{
    StationFixture f;
    addTimedOutStationFirst(f);
    const qint64 stopped = f.addStationInUse(QStringLiteral("PC1"), 10,
                                             {{PcColumn::SETMIN, 30}, {PcColumn::USED, 9},
                                              {PcColumn::REMAIN, 21}});
    const qint64 extended = f.addStationInUse(QStringLiteral("PC2"), 10,
                                              {{PcColumn::SETMIN, 30}, {PcColumn::USED, 9},
                                               {PcColumn::REMAIN, 21}});
    QSignalSpy walks(&f.operations, &StationOperations::stationsChanged);
    bool ranDuringTheWalk = false;
    QTimer::singleShot(0, &f.operations, [&] {
        ranDuringTheWalk = walks.isEmpty();
        f.operations.Tick();
        f.operations.StopStation(stopped, f.inputs());
        f.operations.StartStation(extended, 0, f.inputs(QStringLiteral("15")));
    });

    f.operations.Tick();
    EXPECT_EQ(f.station(extended)[QStringLiteral("USED")].toDouble(), 10);
    QCoreApplication::processEvents();

    EXPECT_FALSE(ranDuringTheWalk);
    EXPECT_EQ(f.usageRecords().size(), 2); // the time's up and the stop, once each
    EXPECT_TRUE(f.station(stopped)[QStringLiteral("START")].isNull());
    EXPECT_EQ(f.station(stopped)[QStringLiteral("USED")].toDouble(), 0);
    const QVariantMap row = f.station(extended);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("SETMIN")].toDouble(), 45);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("USED")].toDouble(), 10);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), 35);
    EXPECT_TRUE(f.tick.isOn());
}

TEST(Tick, FailedDatabaseStepLeavesTheTickRunning)
{
    const struct {
        const char *name;
        std::function<void(const StationFixture &)> breakIt;
    } cases[] = {
        {"TableUnreadable", [](const StationFixture &f) { f.exec(QStringLiteral("ALTER TABLE PC RENAME TO PC_AWAY")); }},
        {"UpdateRefused", [](const StationFixture &f) { refuseChange(f.cafe.db(), QStringLiteral("PC"), QStringLiteral("UPDATE")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StationFixture f;
        const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 10,
                                            {{PcColumn::SETMIN, 30}, {PcColumn::REMAIN, 30}});
        c.breakIt(f);

        f.operations.Tick();

        EXPECT_TRUE(f.tick.isOn());
        if (QLatin1String(c.name) == QLatin1String("UpdateRefused")) {
            EXPECT_EQ(f.station(id)[QStringLiteral("USED")].toDouble(), 0);
        }
    }
}

// A time's up whose usage record cannot be written keeps the usage, so that a later tick
// charges it once; nothing is announced until then.
TEST(Tick, TimesUpWithoutRecordKeepsTheUsage)
{
    StationFixture f;
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 31,
                                        {{PcColumn::SETMIN, 30}, {PcColumn::USED, 30.5},
                                         {PcColumn::REMAIN, -0.5}});
    // Only the insert of the usage record is refused; the PC table can still be written, so a
    // START that survives shows that the row is not cleared without its record.
    refuseChange(f.cafe.db(), QStringLiteral("ACCOUNTING"), QStringLiteral("INSERT"));

    f.operations.Tick();

    EXPECT_FALSE(f.station(id)[QStringLiteral("START")].isNull());
    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_TRUE(f.said.isEmpty());
    EXPECT_TRUE(f.tick.isOn());

    allowChange(f.cafe.db(), QStringLiteral("ACCOUNTING"));
    f.clock.advanceSeconds(20);
    f.operations.Tick();

    EXPECT_TRUE(f.station(id)[QStringLiteral("START")].isNull());
    // One record after two attempts: the failed tick left nothing behind that would charge the
    // usage twice.
    EXPECT_EQ(f.usageRecords().size(), 1);
    EXPECT_EQ(f.said, QStringList{QStringLiteral("PC1. times up!!!")});
}

} // namespace
