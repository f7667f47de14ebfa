// Minutes from seconds and the stored moments the tick reads.

#include "common/rounding.h"
#include "server/stations/timeupdate.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace kuv;

namespace {

TEST(TimeUpdate, MinutesFromSecondsRoundLikeMinutesEverywhere)
{
    EXPECT_EQ(minutesFromSeconds(125), 2.08);
    EXPECT_EQ(minutesFromSeconds(40), 0.67);
    EXPECT_EQ(minutesFromSeconds(20), 0.33);
    // Every elapsed time up to a few days, and a clock running behind, agrees bit for bit
    // with the general rounding of minutes.
    for (qint64 seconds = -3600; seconds <= 4 * 86400; ++seconds)
        ASSERT_EQ(minutesFromSeconds(seconds), roundTo2(double(seconds) / 60)) << seconds;
}

TEST(TimeUpdate, StoredMomentsCountWallClockSeconds)
{
    const auto moment = [](const char *text) {
        return StoredMoment::read(QVariant(QString::fromLatin1(text)));
    };
    const auto start = moment("2026-12-31 23:59:30");
    ASSERT_TRUE(start.has_value());
    const struct {
        const char *now;
        double used;
    } cases[] = {
        {"2027-01-01 00:01:35", 2.08},
        {"2026-12-31 23:59:30", 0},
        {"2027-01-01 23:59:30", 1440},
        {"2026-12-31 23:58:30", 0}, // clock behind START
    };
    for (const auto &c : cases) {
        const auto now = moment(c.now);
        ASSERT_TRUE(now.has_value()) << c.now;
        const TimeUpdate update = timeUpdate(RunningUsage{7, *start, std::nullopt, 10}, *now);
        EXPECT_EQ(update.usedMinutes, c.used) << c.now;
        EXPECT_EQ(update.start, QStringLiteral("2026-12-31 23:59:30"));
        EXPECT_EQ(update.now, QLatin1String(c.now));
    }
    for (const char *notAMoment : {"", "2026-12-31", "2026-13-01 10:00:00", "2026-12-31T23:59:30",
                                   "2026-02-30 10:00:00", "2026-12-31 24:00:00", "yyyy-MM-dd HH:mm:ss"})
        EXPECT_FALSE(moment(notAMoment).has_value()) << notAMoment;
    EXPECT_FALSE(StoredMoment::read(QVariant()).has_value());
}

// START in the repeated hour of 2026-10-25 in Berlin names 00:30 and 01:30 UTC. The instant
// the usage keeps tells which; a START corrected since, naming neither, counts as written.
TEST(TimeUpdate, TheKeptStartInstantCountsWhileStartNamesIt)
{
    const QTimeZone berlin("Europe/Berlin");
    const auto utcSeconds = [](const char *iso) {
        QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
        t.setTimeZone(QTimeZone::utc());
        return t.toSecsSinceEpoch();
    };
    const qint64 now = utcSeconds("2026-10-25T02:10:00");
    const StoredMoment nowMoment{QStringLiteral("2026-10-25 03:10:00"), now, now};
    const struct {
        const char *start;
        std::optional<qint64> kept;
        double used; // minutes at 02:10 UTC
    } cases[] = {
        {"2026-10-25 02:30:00", utcSeconds("2026-10-25T00:30:00"), 100}, // the first run
        {"2026-10-25 02:30:00", utcSeconds("2026-10-25T01:30:00"), 40},  // the second run
        {"2026-10-25 01:00:00", utcSeconds("2026-10-25T00:30:00"), 190}, // corrected: as written
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        RunningUsage usage{7, *StoredMoment::read(QString::fromLatin1(c.start), LocalZone(berlin)),
                           std::nullopt, 200, 0, c.kept, 300};
        EXPECT_EQ(timeUpdate(usage, nowMoment).usedMinutes, c.used);
    }
}

} // namespace
