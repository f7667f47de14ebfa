// The hint for a start that would give a usage of 0 minutes: an idle station whose I. Min is
// 0 while the minutes box holds additional minutes.

#include "server/stations/starthint.h"

#include <gtest/gtest.h>

using namespace kuv;

// Each row is turned into a PcRow and the console's inputs in memory, with no database behind
// them. The first row meets every condition for the hint; each later row changes one of them and
// must get none, so a failing row names the condition that is no longer looked at.
TEST(StartHint, GivenOnlyForAnIdleStationWithoutSetMinutesAndAdditionalMinutesInTheBox)
{
    const struct {
        const char *name;
        double setMin;
        bool inUse;
        const char *box;
        MinuteKind kind;
        bool hint;
    } cases[] = {
        {"idle, I. Min 0, box 60", 0, false, "60", MinuteKind::Additional, true},
        {"I. Min set", 60, false, "60", MinuteKind::Additional, false},
        {"box empty", 0, false, "0", MinuteKind::Additional, false},
        {"free minutes start the usage", 0, false, "60", MinuteKind::Free, false},
        {"running: the box adds minutes", 0, true, "60", MinuteKind::Additional, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PcRow station;
        station.pcNo = QStringLiteral("PC3");
        station.setMin = c.setMin;
        // The start time alone makes this station one in use. Without it the QDateTime stays null,
        // and the row counts as idle.
        if (c.inUse)
            station.start = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        ConsoleInputs inputs;
        inputs.minutesBox = QLatin1String(c.box);
        inputs.minuteKind = c.kind;
        const std::optional<QString> hint = startMinutesHint(station, inputs);
        // A mismatch ends the whole test, not just this row. Past this line, testing hint is the
        // same as testing c.hint.
        ASSERT_EQ(hint.has_value(), c.hint);
        if (hint)
            EXPECT_EQ(*hint, QStringLiteral("PC3 started without set minutes: the box adds "
                                            "minutes to a running station only. Type a new "
                                            "usage's minutes in the I. Min cell before Start."));
    }
}
