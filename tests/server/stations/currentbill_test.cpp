// The running "Current Bill" of the selected station.

#include "server/stations/currentbill.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

TEST(CurrentBill, StationRateOverUsedMinutesLessWholePausedMinutes)
{
    const struct {
        double rate, used, pauseMin;
        const char *text;
    } cases[] = {
        {20, 45.2, 0, "Current Bill : 15.00"},
        {20, 45.2, 20.6, "Current Bill : 8.00"},   // 21 paused minutes deducted
        {20, 10, 20.6, "Current Bill : 3.00"},     // more paused than used: none deducted
        {30, 45, 0, "Current Bill : 22.00"},       // 22.5 to the even neighbour
        {30, 47, 0, "Current Bill : 24.00"},       // 23.5 to the even neighbour
        {0, 45, 0, "Current Bill : 0.00"},         // no rate of its own yet
        {1500, 60, 0, "Current Bill : 1500.00"},   // no thousands separator
    };
    for (const auto &c : cases) {
        PcRow row;
        row.ratePerHour = c.rate;
        row.used = c.used;
        row.pauseMin = c.pauseMin;
        EXPECT_EQ(currentBillText(row), QString::fromLatin1(c.text))
            << c.rate << " " << c.used << " " << c.pauseMin;
    }
}

TEST(CurrentBill, RowWithoutMinuteFiguresLeavesTheLabel)
{
    PcRow row;
    row.ratePerHour = 20;
    row.billFiguresMissing = true;
    EXPECT_FALSE(currentBillText(row).has_value());
}

} // namespace
