// Starting a new usage and restarting one in use: the minutes sent, the row left behind,
// the log line and the minutes box.

#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// One row of the table for starting an idle station: first what the PC row, the caller and the
// console hold, then what must be sent, stored and logged. NewUsage writes the first part into a
// database, calls StartStation once and compares the second part with what it finds.
struct NewUsageCase {
    const char *name;
    // Zero together with an empty-counting box means open time, which is sent and stored as 9999
    // minutes.
    double gridMinutes;  // "I. Min" typed while idle
    double stationRate;  // RATEPERHOUR already in the row
    // Counts only where the row has no rate of its own: 40 is taken over a stationRate of 0 but
    // not over 25.
    qint16 rateArgument;
    const char *defaultRate; // RATEPERHR, nullptr: no such variable
    const char *minutesBox;
    MinuteKind kind;
    // expected
    const char *datagram;
    // SETMIN keeps the minutes as typed, so 12.5 stays 12.5 although the datagram and REMAIN carry
    // 12.
    double setMin;
    double freeMin;
    double remain;
    double rate;
    const char *logLine;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NewUsageCase. Without it a failure would print the struct's raw bytes in place of the case's
// name.
void PrintTo(const NewUsageCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewUsage : public ::testing::TestWithParam<NewUsageCase>
{
protected:
    // Built anew for every case, so no station, variable or log line carries over from one row to
    // the next.
    StationFixture f;
};

TEST_P(NewUsage, SendsTheMinutesAndStartsTheUsage)
{
    const NewUsageCase &c = GetParam();
    // A null defaultRate skips the write, so the variable is missing rather than empty. That is
    // how NoDefaultRate arrives at a rate of 0.
    if (c.defaultRate)
        f.setVariable(QStringLiteral("RATEPERHR"), QLatin1String(c.defaultRate));
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, c.gridMinutes},
                                    {PcColumn::RATEPERHOUR, c.stationRate},
                                    {PcColumn::STATUS, QStringLiteral("STOP")}});

    const StartOutcome outcome = f.operations.StartStation(
        id, c.rateArgument, f.inputs(QLatin1String(c.minutesBox), c.kind));

    // Must be an ASSERT: the lines below index sent[0], which would be out of range had nothing
    // been sent.
    ASSERT_EQ(f.sender.sent.size(), 1);
    EXPECT_EQ(f.sender.sent[0].datagram, QByteArray(c.datagram));
    EXPECT_EQ(f.sender.sent[0].ip, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(f.sender.sent[0].statusText, QStringLiteral("Wait starting computer ..... 127.0.0.5"));
    // The record of the send has the tick and the buttons off, while the last checks of this test
    // find both on again. StartStation must therefore switch them off before it sends and restore
    // them afterwards.
    EXPECT_FALSE(f.sender.sent[0].tickOn);
    EXPECT_FALSE(f.sender.sent[0].buttonsEnabled);

    const QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("SETMIN")].toDouble(), c.setMin);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("FREEMIN")].toDouble(), c.freeMin);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), c.remain);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("RATEPERHOUR")].toDouble(), c.rate);
    EXPECT_EQ(row[QStringLiteral("START")].toString(), f.when(0));
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::STARTED);
    EXPECT_EQ(row[QStringLiteral("MEMBER")].toString(), QStringLiteral("Anonymous"));
    EXPECT_EQ(row[QStringLiteral("MEMBERFLAG")].toDouble(), 0);
    EXPECT_EQ(row[QStringLiteral("USED")].toDouble(), 0);
    // Compares the whole list, so a second log line fails the case as surely as a wrong one.
    EXPECT_EQ(f.logMessages(), QStringList{QLatin1String(c.logLine)});
    // A new usage leaves the box as it is.
    EXPECT_EQ(outcome.minutesBox, QLatin1String(c.minutesBox));

    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(f.sender.buttonsEnabled);
    EXPECT_TRUE(f.status.text().isEmpty());
}

// FreeMinutes shows the sum: 60 in the grid and 15 free give START75 and a REMAIN of 75, with
// SETMIN 60 and FREEMIN 15 kept apart. Additional minutes count only when the grid holds 0: a box
// of 30 becomes the usage, while 15 beside a grid of 60 is ignored. The last four rows fix the
// order of the rates: the station's own, the argument, RATEPERHR, then 0. An argument of -3 is not
// taken.
const NewUsageCase NEW_USAGE_CASES[] = {
    {"GridMinutes", 60, 0, 0, "20", "0", MinuteKind::Additional, "START60", 60, 0, 60, 20,
     "Start -> PC1 Initial Minutes 60"},
    {"OpenTime", 0, 0, 0, "20", "0", MinuteKind::Additional, "START9999", 9999, 0, 9999, 20,
     "Start -> PC1 Initial Minutes 9999"},
    {"AdditionalMinutesWithoutGridMinutesAreTheUsage", 0, 0, 0, "20", "30", MinuteKind::Additional,
     "START30", 30, 0, 30, 20, "Start -> PC1 Initial Minutes 30"},
    {"AdditionalBoxUnusedWithGridMinutes", 60, 0, 0, "20", "15", MinuteKind::Additional,
     "START60", 60, 0, 60, 20, "Start -> PC1 Initial Minutes 60"},
    {"FreeMinutes", 60, 0, 0, "20", "15", MinuteKind::Free, "START75", 60, 15, 75, 20,
     "Start -> PC1 Initial Minutes 60"},
    {"HalfMinuteGridRoundsToEven", 12.5, 0, 0, "20", "0", MinuteKind::Additional, "START12",
     12.5, 0, 12, 20, "Start -> PC1 Initial Minutes 12.5"},
    {"BoxWithoutNumberCountsZero", 0, 0, 0, "20", "abc", MinuteKind::Free, "START9999", 9999, 0,
     9999, 20, "Start -> PC1 Initial Minutes 9999"},
    {"StationRateKept", 60, 25, 40, "20", "0", MinuteKind::Additional, "START60", 60, 0, 60, 25,
     "Start -> PC1 Initial Minutes 60"},
    {"RateArgumentTaken", 60, 0, 40, "20", "0", MinuteKind::Additional, "START60", 60, 0, 60, 40,
     "Start -> PC1 Initial Minutes 60"},
    {"DefaultRateTaken", 60, 0, 0, "35.5", "0", MinuteKind::Additional, "START60", 60, 0, 60,
     35.5, "Start -> PC1 Initial Minutes 60"},
    {"NoDefaultRate", 60, 0, -3, nullptr, "0", MinuteKind::Additional, "START60", 60, 0, 60, 0,
     "Start -> PC1 Initial Minutes 60"},
};

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(StartStation, NewUsage, ::testing::ValuesIn(NEW_USAGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// One row of the table for restarting a paused station: its minutes before, the box, and the
// minutes and box expected after. USED has no expected column because a restart must leave it as
// it was.
struct RestartCase {
    const char *name;
    double setMin, freeMin, used, remain;
    // 1 marks a member's usage, to which the box adds nothing: the 30 typed there stay in the box
    // and REMAIN stays 999989.
    double memberFlag;
    const char *minutesBox;
    MinuteKind kind;
    // expected
    const char *datagram;
    double setMinAfter, freeMinAfter, remainAfter;
    const char *minutesBoxAfter;
    const char *logLine;
};

// The same aid for RestartCase; the overload is needed because GoogleTest looks it up by the
// parameter's type.
void PrintTo(const RestartCase &c, std::ostream *os)
{
    *os << c.name;
}

class Restart : public ::testing::TestWithParam<RestartCase>
{
protected:
    // The table is about the minutes of the bookkeeping pause; what a pause that locks the
    // station sends at its continue is PauseStationTest's.
    void SetUp() override
    {
        // Runs after f is constructed and before the test body, so the variable is already gone
        // when StartStation looks at the pause.
        f.exec(QStringLiteral("DELETE FROM INITVAR WHERE ID = ?"), {StationOperations::PAUSE_LOCKS_VARIABLE});
    }

    StationFixture f;
};

// The station is put into a pause that began 60 seconds ago. The restart must clear PAUSEDT, set
// the status back to started and leave START and USED alone.
TEST_P(Restart, ContinuesTheUsageAndAddsSoldMinutes)
{
    const RestartCase &c = GetParam();
    const qint64 id = f.addStationInUse(
        QStringLiteral("PC1"), c.used,
        {{PcColumn::SETMIN, c.setMin}, {PcColumn::FREEMIN, c.freeMin}, {PcColumn::USED, c.used},
         {PcColumn::REMAIN, c.remain}, {PcColumn::MEMBERFLAG, c.memberFlag},
         {PcColumn::STATUS, QStringLiteral("PAUSE")}, {PcColumn::PAUSEDT, f.when(-60)}});
    // Read before the restart, since afterwards there would be nothing left to compare START with.
    const QString startBefore = f.station(id)[QStringLiteral("START")].toString();

    const StartOutcome outcome = f.operations.StartStation(
        id, 0, f.inputs(QLatin1String(c.minutesBox), c.kind));

    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{QByteArray(c.datagram)});
    const QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("SETMIN")].toDouble(), c.setMinAfter);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("FREEMIN")].toDouble(), c.freeMinAfter);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), c.remainAfter);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("USED")].toDouble(), c.used);
    EXPECT_EQ(row[QStringLiteral("START")].toString(), startBefore);
    EXPECT_TRUE(row[QStringLiteral("PAUSEDT")].isNull());
    EXPECT_EQ(row[QStringLiteral("STATUS")].toString(), StationStatus::STARTED);
    EXPECT_EQ(outcome.minutesBox, QLatin1String(c.minutesBoxAfter));
    EXPECT_EQ(f.logMessages(), QStringList{QLatin1String(c.logLine)});
    EXPECT_TRUE(f.tick.isOn());
}

// PaidMinutesAdded: a box of 30 raises SETMIN from 60 to 90 and REMAIN from 5 to 35, and the box
// falls to 0. Free minutes raise FREEMIN in place of SETMIN. TooFewMinutesToRevive: -40 plus 30
// would still be -10, so nothing is added and the box keeps its 30. Only the datagram is rounded,
// with halves going to the even number: 12.5 is sent as 12 and 13.5 as 14, while REMAIN keeps its
// fraction, unlike at a new usage.
const RestartCase RESTART_CASES[] = {
    {"PausedWithoutMinutes", 30, 0, 17.6, 12.4, 0, "0", MinuteKind::Additional, "START12", 30, 0,
     12.4, "0", "Restarted -> PC1 Initial Minutes 30"},
    {"PaidMinutesAdded", 60, 0, 55, 5, 0, "30", MinuteKind::Additional, "START35", 90, 0, 35, "0",
     "Restarted -> PC1 Initial Minutes 90"},
    {"FreeMinutesAdded", 60, 0, 55, 5, 0, "30", MinuteKind::Free, "START35", 60, 30, 35, "0",
     "Restarted -> PC1 Initial Minutes 60"},
    {"MemberTimeNotSoldHere", 999999, 0, 10, 999989, 1, "30", MinuteKind::Additional,
     "START999989", 999999, 0, 999989, "30", "Restarted -> PC1 Initial Minutes 999999"},
    {"HalfDownToEven", 30, 0, 17.5, 12.5, 0, "0", MinuteKind::Additional, "START12", 30, 0, 12.5,
     "0", "Restarted -> PC1 Initial Minutes 30"},
    {"HalfUpToEven", 30, 0, 16.5, 13.5, 0, "0", MinuteKind::Additional, "START14", 30, 0, 13.5,
     "0", "Restarted -> PC1 Initial Minutes 30"},
    {"TooFewMinutesToRevive", 30, 0, 70, -40, 0, "30", MinuteKind::Additional, "START-40", 30, 0,
     -40, "30", "Restarted -> PC1 Initial Minutes 30"},
    {"BoxWithoutNumber", 60, 0, 55, 5, 0, "x30", MinuteKind::Additional, "START5", 60, 0, 5, "x30",
     "Restarted -> PC1 Initial Minutes 60"},
};

INSTANTIATE_TEST_SUITE_P(StartStation, Restart, ::testing::ValuesIn(RESTART_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The first start is a new usage: 60 plus 15 free gives START75, and the box still holds 15. The
// second finds the usage running and adds the box again: FREEMIN 30, REMAIN 90.
TEST(StartStation, BoxLeftAfterANewUsageIsAddedOnceMoreByTheRestart)
{
    StationFixture f;
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}});
    const ConsoleInputs free15 = f.inputs(QStringLiteral("15"), MinuteKind::Free);

    const StartOutcome first = f.operations.StartStation(id, 0, free15);
    ConsoleInputs again = free15;
    // Hands the first call's box on to the second, so the sequence depends on what StartStation
    // returned and not on a repeated literal.
    again.minutesBox = first.minutesBox;
    const StartOutcome second = f.operations.StartStation(id, 0, again);

    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, and
    // would split the list at its comma into separate macro arguments.
    EXPECT_EQ(f.sender.datagrams(), (QList<QByteArray>{"START75", "START90"}));
    EXPECT_EQ(second.minutesBox, QStringLiteral("0"));
    const QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("FREEMIN")].toDouble(), 30);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("SETMIN")].toDouble(), 60);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), 90);
}

} // namespace
