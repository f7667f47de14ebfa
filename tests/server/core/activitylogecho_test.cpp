// The activity log copied to a stream: one line an entry, with a sortable time stamp.

#include "support/manualclock.h"
#include "server/core/activitylog.h"
#include "server/core/activitylogecho.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace kuv;

namespace {

// The expected line is given without its line break, which the test appends.
struct EchoCase {
    const char *message;
    const char *line;
};

// An activity log on a hand-moved clock, echoed to a temporary file.
struct EchoedLog {
    explicit EchoedLog(const QTime &start)
        : clock(QDateTime(QDate(2026, 12, 13), start))
        , log(clock)
        , echo(log, stream.get())
    {
    }

    // The stream's whole content, read back from the start.
    QByteArray content() const
    {
        // Rewinding flushes what the echo has written and moves back to the start, which C
        // requires between writing and reading on one stream.
        std::rewind(stream.get());
        QByteArray bytes;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0)
            bytes.append(buffer, qsizetype(n));
        return bytes;
    }

    // Must stay the first member: echo is built with its pointer, and reverse destruction ends the
    // echo before the file is closed.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream{std::tmpfile(), &std::fclose};
    ManualClock clock;
    ActivityLog log;
    const ActivityLogEcho echo;
};

class ActivityLogEchoTest : public ::testing::TestWithParam<EchoCase>
{
};

} // namespace

TEST_P(ActivityLogEchoTest, EachEntryIsOneStampedLine)
{
    EchoedLog echoed(QTime(13, 5, 9));
    ASSERT_TRUE(echoed.stream);

    echoed.log.LogWindow(QString::fromUtf8(GetParam().message));

    // The whole content is compared, so an unescaped line break or a second line would fail.
    EXPECT_EQ(echoed.content(), QByteArray(GetParam().line) + '\n');
}

// Control characters come out as visible escapes: a line break becomes a backslash and an n, and
// the escape character the four characters \x1b. An empty message still gives a stamp, followed by
// its blank.
INSTANTIATE_TEST_SUITE_P(
    Messages, ActivityLogEchoTest,
    ::testing::Values(
        EchoCase{"Start -> PC01 Initial Minutes 60", "log: 2026-12-13 13:05:09 Start -> PC01 Initial Minutes 60"},
        EchoCase{"Database x.db does not exist! \n in development source path\n/srv",
                 "log: 2026-12-13 13:05:09 Database x.db does not exist! \\n in development source path\\n/srv"},
        EchoCase{"a\rb\tc\x1b[31m", "log: 2026-12-13 13:05:09 a\\rb\\tc\\x1b[31m"},
        EchoCase{"", "log: 2026-12-13 13:05:09 "}));

// Writes 102 entries, one more than the list's limit of 101. The last one empties the list and
// stays as its single entry, while the stream keeps them all.
TEST(ActivityLogEcho, EveryEntryIsWrittenEvenWhenTheListIsEmptied)
{
    EchoedLog echoed(QTime(23, 59, 59));
    ASSERT_TRUE(echoed.stream);

    for (int i = 1; i <= ActivityLog::LIMIT + 1; ++i) {
        echoed.log.LogWindow(QString::number(i));
        // Entry i is stamped i - 1 seconds after the start. Entry 102 is thus 101 seconds past
        // 23:59:59, which is 00:01:40 on the next day.
        echoed.clock.advanceSeconds(1);
    }

    const QList<QByteArray> lines = echoed.content().split('\n');
    ASSERT_EQ(lines.size(), ActivityLog::LIMIT + 2); // the last line break leaves an empty tail
    EXPECT_EQ(lines.first(), QByteArray("log: 2026-12-13 23:59:59 1"));
    EXPECT_EQ(lines.at(ActivityLog::LIMIT), QByteArray("log: 2026-12-14 00:01:40 102"));
    EXPECT_EQ(echoed.log.entries().size(), 1);
}
