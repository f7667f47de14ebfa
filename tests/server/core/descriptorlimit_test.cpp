// The listeners' share of the descriptor limit, and the raise of the soft limit at start.

#include "server/core/descriptorlimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace kuv;

namespace {

// Works through the division on both sides of its two bounds: 2000 gives (2000 - 256) / 3 = 581
// after integer division, 4096 would give 1280 and is cut to the wanted 1024, and 300 would give
// 14 and is lifted to 16.
TEST(DescriptorLimitTest, EachListenerGetsItsShareWithRoomToSpare)
{
    struct Case {
        int limit;
        int wanted;
        int cap;
    };
    const Case cases[] = {
        {1024, 1024, 256},   // (1024 - 256) / 3
        {65536, 1024, 1024}, // the packaged limit: the listeners' own cap
        {4096, 1024, 1024},
        {2000, 1024, 581},
        {300, 1024, 16},     // never below a few
        {100, 1024, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        const int cap = DescriptorLimit::connectionsPerListener(c.limit, c.wanted);
        EXPECT_EQ(cap, c.cap);
        // The sum holds only where the floor does not apply: at 300 the floor of 16 gives 16 * 3 +
        // 256 = 304, already above the limit.
        if (c.limit >= 1024)
            EXPECT_LE(cap * DescriptorLimit::LISTENERS + DescriptorLimit::RESERVED, c.limit);
    }
}

TEST(DescriptorLimitTest, TheSoftLimitIsRaisedToTheHardOne)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 512)
        GTEST_SKIP() << "hard limit " << saved.rlim_max << " leaves nothing to raise";
    rlimit lowered = saved;
    // The hard limit stays as it was, because an unprivileged process cannot raise it again once
    // lowered.
    lowered.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int raised = DescriptorLimit::raise();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    // The limit belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    EXPECT_EQ(rlim_t(raised), now.rlim_cur);
}

} // namespace
