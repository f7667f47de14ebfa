// The running "Current Bill" of the selected station: what a stop would charge now.

#include "server/stations/currentbill.h"
#include "server/stations/usagecharge.h"
#include "support/moneyvalue.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

TEST(CurrentBill, ShowsWhatTheStopWouldCharge)
{
    const struct {
        double rate, used, pauseMin;
        qint64 minimumPercent;
        double defaultRate;
        const char *text;
    } cases[] = {
        {20, 45.2, 0, 0, 0, "Current Bill : 15.00"},
        {20, 45.2, 20.6, 0, 0, "Current Bill : 8.00"},  // 45 - 20.6 = 24.4 gives 24 minutes
        {20, 10, 20.6, 0, 0, "Current Bill : 0.00"},    // more paused than used
        {30, 45, 0, 0, 0, "Current Bill : 22.50"},      // the charge to the cent, not rounded whole
        {7, 1, 0, 0, 0, "Current Bill : 0.12"},         // 0.1167
        {0, 45, 0, 0, 0, "Current Bill : 0.00"},        // no rate, no default rate
        {0, 45, 0, 0, 30, "Current Bill : 22.50"},      // the default rate, as the stop takes it
        {20, 12, 0, 50, 0, "Current Bill : 10.00"},     // the minimum charge, half an hour
        {1500, 60, 0, 0, 0, "Current Bill : 1500.00"},  // no thousands separator
    };
    for (const auto &c : cases) {
        PcRow row;
        row.start = QDateTime(QDate(2026, 3, 23), QTime(9, 0));
        row.setMin = 120;
        row.ratePerHour = money(c.rate);
        row.used = c.used;
        row.remain = row.setMin - c.used;
        row.pauseMin = c.pauseMin;
        ChargeTerms terms;
        terms.minimumPercent = c.minimumPercent;
        terms.defaultRate = money(c.defaultRate);
        EXPECT_EQ(currentBillText(row, terms), QString::fromLatin1(c.text))
            << c.rate << " " << c.used << " " << c.pauseMin;
        EXPECT_EQ(currentBill(row, terms), chargeUsage(row, terms)->amount);
    }
}

TEST(CurrentBill, IdleStationOwesNothingAndARowWithoutFiguresLeavesTheLabel)
{
    PcRow row;
    row.ratePerHour = money(20);
    EXPECT_EQ(currentBillText(row, ChargeTerms()), QStringLiteral("Current Bill : 0.00"));
    row.billFiguresMissing = true;
    EXPECT_FALSE(currentBillText(row, ChargeTerms()).has_value());
}

} // namespace
