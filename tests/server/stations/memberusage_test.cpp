// A member's logout against the usage on the station: which usage it ends, and the minutes
// that usage is charged at the logout's moment.

#include "server/stations/memberusage.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QDateTime TEN_O_CLOCK{QDate(2026, 12, 13), QTime(10, 0, 0)};

// bob's usage since ten o'clock, 60 minutes, as a tick at 10:30 left it.
PcRow bobsUsage()
{
    PcRow row;
    row.pcNo = u"PC05"_s;
    row.start = TEN_O_CLOCK;
    row.member = u"bob"_s;
    row.memberFlag = 1;
    row.setMin = 60;
    row.used = 30;
    row.remain = 30;
    return row;
}

TEST(UsageAtLogout, EndsOnlyTheMembersUsageThatBeganBeforeTheLogout)
{
    PcRow idle;
    PcRow anns = bobsUsage();
    anns.member = u"ann"_s;
    const struct {
        const char *name;
        PcRow row;
        QDateTime moment;
        std::optional<double> used; // nothing: the logout ends no usage
    } cases[] = {
        {"held 90 s: charged to the logout", bobsUsage(), TEN_O_CLOCK.addSecs(28 * 60 + 30), 28.5},
        {"at once", bobsUsage(), TEN_O_CLOCK.addSecs(30 * 60), 30},
        {"the same second it began", bobsUsage(), TEN_O_CLOCK, 0},
        {"the usage began after it", bobsUsage(), TEN_O_CLOCK.addSecs(-1), std::nullopt},
        {"another member's usage", anns, TEN_O_CLOCK.addSecs(30 * 60), std::nullopt},
        {"an idle station", idle, TEN_O_CLOCK.addSecs(30 * 60), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PcRow> ended = usageAtLogout(c.row, u"bob"_s, c.moment);
        ASSERT_EQ(ended.has_value(), c.used.has_value());
        if (!ended)
            continue;
        EXPECT_DOUBLE_EQ(ended->used, *c.used);
        EXPECT_DOUBLE_EQ(ended->remain, 60 - *c.used);
    }
}

// The pause counted by the ticks after the logout is taken back with the minutes.
TEST(UsageAtLogout, APauseIsCountedUpToTheLogout)
{
    PcRow row = bobsUsage();
    row.pausedAt = TEN_O_CLOCK.addSecs(29 * 60); // the tick moved PAUSEDT on to 10:29
    row.pauseMin = 9;                            // paused since 10:20

    const std::optional<PcRow> ended = usageAtLogout(row, u"bob"_s, TEN_O_CLOCK.addSecs(25 * 60));

    ASSERT_TRUE(ended);
    EXPECT_DOUBLE_EQ(ended->used, 25);
    EXPECT_DOUBLE_EQ(ended->pauseMin, 5);
}

} // namespace
