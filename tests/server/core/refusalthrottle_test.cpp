// Refusal lines in a flood: one per sender and reason per window, the next counting those
// left out; many senders neither grow the table without end nor go silent.

#include "server/core/refusalthrottle.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

TEST(RefusalThrottleTest, OneLinePerKeyAndWindowCountingWhatWasLeftOut)
{
    RefusalThrottle throttle(1000);
    struct Step {
        const char *key;
        qint64 at;
        std::optional<int> logged; // nothing: left out
    };
    const Step steps[] = {
        {"10.0.0.5 unsigned", 0, 0},
        {"10.0.0.5 unsigned", 10, std::nullopt},
        {"10.0.0.5 unsigned", 999, std::nullopt},
        {"10.0.0.5 replayed", 999, 0}, // another reason
        {"10.0.0.6 unsigned", 999, 0}, // another sender
        {"10.0.0.5 unsigned", 1000, 2},
        {"10.0.0.5 unsigned", 1500, std::nullopt},
        {"10.0.0.5 unsigned", 2000, 1},
        {"10.0.0.5 unsigned", 9000, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.key) + " at " + std::to_string(step.at));
        EXPECT_EQ(throttle.admit(QString::fromLatin1(step.key), step.at), step.logged);
    }
}

TEST(RefusalThrottleTest, SendersBeyondTheTableShareOneLine)
{
    RefusalThrottle throttle(1000);
    int logged = 0;
    for (int i = 0; i < RefusalThrottle::KEYS_KEPT + 500; ++i)
        logged += throttle.admit(QString::number(i), 0) ? 1 : 0;
    EXPECT_EQ(logged, RefusalThrottle::KEYS_KEPT + 1);
    // Once their window has passed, the old keys make room again.
    EXPECT_EQ(throttle.admit(QStringLiteral("late"), 1000), 0);
    EXPECT_EQ(throttle.admit(QStringLiteral("0"), 1000), 0);
}

TEST(RefusalThrottleTest, LeftOutText)
{
    EXPECT_EQ(leftOutText(0), QString());
    EXPECT_EQ(leftOutText(3), QStringLiteral(" (3 more left out)"));
}

} // namespace
