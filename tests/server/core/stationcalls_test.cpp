#include "support/manualclock.h"
#include "server/core/stationcalls.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

using Outcome = StationCalls::Outcome;

TEST(StationCalls, AStationCallsAtMostOnceAMinuteAndWaitsUntilAcknowledged)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    StationCalls calls(clock);
    QSignalSpy changed(&calls, &StationCalls::changed);

    // Step by step: seconds moved before the call, the station called, what comes of it.
    const struct {
        qint64 advance;
        const char *station;
        Outcome outcome;
    } steps[] = {
        {0, "PC01", Outcome::Noted},
        {30, "PC01", Outcome::TooSoon},
        {0, " PC02 ", Outcome::Noted},    // another station is its own matter
        {30, "PC01", Outcome::Noted},     // a minute after its first call
        {-3600, "PC01", Outcome::Noted},  // a clock set back does not silence it
    };
    for (const auto &step : steps) {
        clock.advanceSeconds(step.advance);
        EXPECT_EQ(calls.call(QString::fromLatin1(step.station)), step.outcome) << step.station;
    }
    EXPECT_EQ(changed.size(), 4);
    EXPECT_EQ(calls.calling(), (QStringList{u"PC01"_s, u"PC02"_s}));

    EXPECT_TRUE(calls.acknowledge(u"PC02"_s));
    EXPECT_FALSE(calls.acknowledge(u"PC02"_s));
    EXPECT_FALSE(calls.isCalling(u"PC02"_s));
    EXPECT_TRUE(calls.isCalling(u"PC01 "_s));
    EXPECT_EQ(changed.size(), 5);
}

} // namespace
