// Money in ten-thousandths: exact sums, half-to-even rounding to whole amounts, and amounts
// outside the range refused instead of wrapped.

#include "common/money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kuv;

// Rounding follows the decimal digits: 2.67505 is a tie after the even 2.6750 and stays at 26750
// units, while 2.67515 is a tie after the odd 2.6751 and goes up to 26752.
TEST(Money, TakesFourDecimalsHalfToEvenFromTheDecimalDigits)
{
    struct Case {
        double value;
        qint64 units;
    };
    const Case cases[] = {
        {12.5, 125000}, {0.1, 1000}, {2.67505, 26750}, {2.67515, 26752}, {-7.25, -72500},
        {99999999999.9999, 999999999999999},
    };
    for (const Case &c : cases) {
        const std::optional<Money> money = Money::fromDouble(c.value);
        ASSERT_TRUE(money) << c.value;
        EXPECT_EQ(money->units(), c.units) << c.value;
    }
}

TEST(Money, RefusesAmountsOutsideTheRange)
{
    // 1e14 would be 1e18 units, which still fits a qint64, so it is the range of Money that
    // refuses it and not the integer type.
    const double refused[] = {1e14, -1e14, 1e19, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double value : refused)
        EXPECT_FALSE(Money::fromDouble(value)) << value;
    // The largest qint64 over 100 is about 9.2e16; times 10000 it no longer fits in 64 bits, so an
    // unchecked multiplication would wrap.
    EXPECT_FALSE(Money::fromWhole(std::numeric_limits<qint64>::max() / 100));
    EXPECT_TRUE(Money::fromUnits(Money::MAX_UNITS));
    EXPECT_FALSE(Money::fromUnits(Money::MAX_UNITS + 1));
    EXPECT_FALSE(Money::fromUnits(-Money::MAX_UNITS - 1));
}

TEST(Money, SumsLeavingTheRangeGiveNothing)
{
    const Money largest = *Money::fromUnits(Money::MAX_UNITS);
    const Money one = *Money::fromWhole(1);
    EXPECT_FALSE(largest.plus(one));
    // Zero minus the largest amount is the lowest one and still in range; one step further down
    // gives nothing.
    EXPECT_FALSE(Money().minus(largest).value().minus(one));
    EXPECT_EQ(largest.minus(one)->plus(one), largest);
}

TEST(Money, RoundsToTheNearestWholeAmountHalvesToEven)
{
    struct Case {
        double value;
        double whole;
    };
    const Case cases[] = {
        {12.5, 12}, {13.5, 14}, {19.5, 20}, {12.4999, 12}, {12.5001, 13},
        {-2.5, -2}, {-3.5, -4}, {-2.5001, -3}, {0.5, 0}, {7, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromDouble(c.value)->roundedWhole(), Money::fromDouble(c.whole)) << c.value;
}

TEST(Money, ShowsThroughTheMasksAndComesBackAsTheSameDouble)
{
    const Money amount = *Money::fromDouble(1234.5);
    EXPECT_EQ(amount.text(NumberMask::Fixed2), QStringLiteral("1234.50"));
    EXPECT_EQ(Money().text(NumberMask::Fixed2NoLeadingZero), QStringLiteral(".00"));
    EXPECT_EQ(Money::fromDouble(-30)->text(NumberMask::Fixed2NoLeadingZero), QStringLiteral("-30.00"));
    // EXPECT_EQ compares doubles exactly, so 1000 units must come back as the very double the
    // literal 0.1 denotes.
    EXPECT_EQ(Money::fromDouble(0.1)->toDouble(), 0.1);
    EXPECT_EQ(Money::fromDouble(-12.3456)->toDouble(), -12.3456);
}
