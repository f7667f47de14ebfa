// The time-keeping tick under operations that switch it off and on, or hold and release it,
// more often than its interval: it keeps the moment it was due and still runs.

#include "server/core/ticktimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;

namespace {

constexpr int INTERVAL_MS = 1000;
// How often the operations come: far more often than the tick.
constexpr int OPERATION_EVERY_MS = 50;
// Generous for a shared machine: a tick put off by every operation never comes at all.
constexpr int TICK_WAIT_MS = 3 * INTERVAL_MS;

struct OffAndOn {
    const char *name;
    std::function<void(TickTimer &)> off;
    std::function<void(TickTimer &)> on;
};

class TickTimerTest : public ::testing::TestWithParam<OffAndOn>
{
};

TEST_P(TickTimerTest, OperationsFasterThanTheIntervalDoNotPutTheTickOff)
{
    TickTimer tick;
    tick.setInterval(INTERVAL_MS);
    tick.switchOn();
    QTimer operations;
    QObject::connect(&operations, &QTimer::timeout, [&] {
        GetParam().off(tick);
        GetParam().on(tick);
    });
    operations.start(OPERATION_EVERY_MS);
    QSignalSpy ticks(&tick, &TickTimer::tick);
    EXPECT_TRUE(ticks.wait(TICK_WAIT_MS));
    EXPECT_TRUE(tick.isOn());
}

TEST_P(TickTimerTest, SwitchedOnAgainTheTickKeepsTheMomentItWasDue)
{
    TickTimer tick;
    tick.setInterval(INTERVAL_MS);
    QSignalSpy ticks(&tick, &TickTimer::tick);
    QElapsedTimer sinceOn;
    tick.switchOn();
    sinceOn.start();
    QTest::qWait(INTERVAL_MS / 3);
    GetParam().off(tick);
    const qint64 elapsed = sinceOn.elapsed();
    EXPECT_FALSE(tick.isOn());
    GetParam().on(tick);
    ASSERT_TRUE(tick.isOn());
    // The timer is coarse: a few percent of the interval either way.
    if (ticks.isEmpty())
        EXPECT_LE(tick.remainingTime(), INTERVAL_MS - elapsed + INTERVAL_MS / 10);
}

INSTANTIATE_TEST_SUITE_P(
    OffAndOnWays, TickTimerTest,
    ::testing::Values(OffAndOn{"switch", [](TickTimer &t) { t.switchOff(); }, [](TickTimer &t) { t.switchOn(); }},
                      OffAndOn{"hold", [](TickTimer &t) { t.hold(); }, [](TickTimer &t) { t.release(); }}),
    [](const ::testing::TestParamInfo<OffAndOn> &info) { return std::string(info.param.name); });

} // namespace
