/*
 * Checks the fixed English date and time texts built for log columns, clocks, plain dates and
 * start times. TimeTextTest sends each TimeCase through three of the formatting functions under a
 * Korean default locale, so a function that used that locale would show it in its AM/PM text. The
 * other two tests call usDate and startText directly and set no locale of their own.
 */
#include "common/dateformats.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct TimeCase
{
    int hour;
    int minute;
    int second;
    // Date and hour stand side by side with no blank and the hour is not padded: 13:05:09 gives
    // "12/13/20261:05:09 PM".
    const char *log; // on 13 Dec 2026
    const char *clock;
    const char *clockShort;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase>
{
protected:
    // A locale with other AM/PM texts must not leak into the texts.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea)); }
    // The default locale belongs to the whole process, so it is set to C again for the tests that
    // follow.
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

TEST(DateFormats, StartTextIsTheGeneralDateAndEmptyWhileIdle)
{
    // Unlike the log column, this text has a blank between date and time. A null QDateTime gives
    // an empty text.
    const struct {
        QDateTime start;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)), "12/13/2026 1:05:09 PM"},
        {QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0)), "01/02/2026 12:00:00 AM"},
        {QDateTime(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(startText(c.start), QString::fromLatin1(c.text));
    }
}

} // namespace
