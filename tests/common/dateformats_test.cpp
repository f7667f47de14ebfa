#include "common/dateformats.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct TimeCase
{
    int hour;
    int minute;
    int second;
    const char *log; // on 13 Dec 2026
    const char *clock;
    const char *clockShort;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase>
{
protected:
    // A locale with other AM/PM texts must not leak into the texts.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(TimeTextTest, FormatsTwelveHourTimesInEnglish)
{
    const TimeCase &c = GetParam();
    const QTime time(c.hour, c.minute, c.second);
    EXPECT_EQ(logTimeColumn(QDateTime(QDate(2026, 12, 13), time)).toStdString(), c.log);
    EXPECT_EQ(clockText(time).toStdString(), c.clock);
    EXPECT_EQ(clockTextShort(time).toStdString(), c.clockShort);
}

INSTANTIATE_TEST_SUITE_P(
        Times, TimeTextTest,
        ::testing::Values(
                TimeCase{ 13, 5, 9, "12/13/20261:05:09 PM", "01:05:09 PM", "01:05 PM" },
                TimeCase{ 0, 0, 0, "12/13/202612:00:00 AM", "12:00:00 AM", "12:00 AM" },
                TimeCase{ 12, 0, 1, "12/13/202612:00:01 PM", "12:00:01 PM", "12:00 PM" },
                TimeCase{ 9, 30, 59, "12/13/20269:30:59 AM", "09:30:59 AM", "09:30 AM" },
                TimeCase{ 23, 59, 59, "12/13/202611:59:59 PM", "11:59:59 PM", "11:59 PM" }));

TEST(DateFormats, UsDatePadsMonthAndDay)
{
    EXPECT_EQ(usDate(QDate(2026, 1, 2)), QStringLiteral("01/02/2026"));
    EXPECT_EQ(usDate(QDate(2026, 12, 13)), QStringLiteral("12/13/2026"));
}

TEST(DateFormats, DatabaseTextRoundTrips)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(toDatabaseDateTime(t), QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(fromDatabaseDateTime(QStringLiteral("2026-03-04 05:06:07")), t);
    EXPECT_EQ(fromDatabaseDateTime(QStringLiteral("2026-03-04 05:06:07")).timeSpec(), Qt::LocalTime);
}

TEST(DateFormats, DatabaseTextDropsMilliseconds)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    EXPECT_EQ(toDatabaseDateTime(t), QStringLiteral("2026-03-04 05:06:07"));
}

TEST(DateFormats, BadDatabaseTextGivesInvalid)
{
    for (const char *bad : { "", "garbage", "2026-13-01 00:00:00", "2026-02-30 10:00:00",
                             "2026-03-04", "2026-03-04 5:06:07", "2026-03-04 24:00:00",
                             "2026-03-04T05:06:07", " 2026-03-04 05:06:07", "2026-03-04 05:06:07x" }) {
        EXPECT_FALSE(fromDatabaseDateTime(QString::fromLatin1(bad)).isValid()) << bad;
    }
}

} // namespace
