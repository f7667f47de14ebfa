// The activity log copied to a stream: one line an entry, with a sortable time stamp.

#include "common/clock.h"
#include "server/core/activitylog.h"
#include "server/core/activitylogecho.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

struct EchoCase {
    const char *message;
    const char *line;
};

class ActivityLogEchoTest : public ::testing::TestWithParam<EchoCase>
{
};

// The stream's whole content, read back from the start.
QByteArray contentOf(std::FILE *stream)
{
    std::rewind(stream);
    QByteArray bytes;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

} // namespace

TEST_P(ActivityLogEchoTest, EachEntryIsOneStampedLine)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(stream);
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    ActivityLog log(clock);
    const ActivityLogEcho echo(log, stream.get());

    log.LogWindow(QString::fromUtf8(GetParam().message));

    EXPECT_EQ(contentOf(stream.get()), QByteArray(GetParam().line) + '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ActivityLogEchoTest,
    ::testing::Values(
        EchoCase{"Start -> PC01 Initial Minutes 60", "log: 2026-12-13 13:05:09 Start -> PC01 Initial Minutes 60"},
        EchoCase{"Database x.db does not exist! \n in development source path\n/srv",
                 "log: 2026-12-13 13:05:09 Database x.db does not exist! \\n in development source path\\n/srv"},
        EchoCase{"a\rb\tc\x1b[31m", "log: 2026-12-13 13:05:09 a\\rb\\tc\\x1b[31m"},
        EchoCase{"", "log: 2026-12-13 13:05:09 "}));

TEST(ActivityLogEcho, EveryEntryIsWrittenEvenWhenTheListIsEmptied)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(stream);
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    ActivityLog log(clock);
    const ActivityLogEcho echo(log, stream.get());

    for (int i = 1; i <= ActivityLog::LIMIT + 1; ++i) {
        log.LogWindow(QString::number(i));
        clock.advanceSeconds(1);
    }

    const QList<QByteArray> lines = contentOf(stream.get()).split('\n');
    ASSERT_EQ(lines.size(), ActivityLog::LIMIT + 2); // the last line break leaves an empty tail
    EXPECT_EQ(lines.first(), QByteArray("log: 2026-12-13 23:59:59 1"));
    EXPECT_EQ(lines.at(ActivityLog::LIMIT), QByteArray("log: 2026-12-14 00:01:40 102"));
    EXPECT_EQ(log.entries().size(), 1);
}
