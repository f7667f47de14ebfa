/*
 * Pins down three rounding functions, to whole numbers, two decimals and four decimals, with exact
 * halves going to the even neighbour. One parameterised test runs the whole table, with the
 * function itself as part of each case. Separate tests cover what a comparison by equality cannot
 * show, namely NaN and the sign of zero.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundingCase
{
    // The function under test. The name beside it is there for printing, as a pointer would tell a
    // reader nothing.
    double (*round)(double);
    const char *name;
    double value;
    double expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of RoundingCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const RoundingCase &c, std::ostream *os)
{
    *os << c.name << '(' << c.value << ")";
}

class RoundingTest : public ::testing::TestWithParam<RoundingCase>
{
};

TEST_P(RoundingTest, RoundsHalvesToEven)
{
    const RoundingCase &c = GetParam();
    // Exact comparison: the result must be the double nearest to the decimal.
    EXPECT_EQ(c.round(c.value), c.expected);
}

// Short aliases that keep the table below readable.
constexpr auto W = &roundWhole;
constexpr auto R2 = &roundTo2;
constexpr auto C = &roundCurrency;

// Halves go to the even digit: 12.5 gives 12 and 13.5 gives 14. The decimal as written decides,
// not its binary form: 2.675 is stored slightly below the half but must give 2.68, and the product
// 1.07 * 2.5 must do the same. 1e20 is beyond a 64-bit integer, so rounding must not pass through
// one.
INSTANTIATE_TEST_SUITE_P(
        Values, RoundingTest,
        ::testing::Values(
                RoundingCase{ W, "roundWhole", 12.5, 12 }, RoundingCase{ W, "roundWhole", 13.5, 14 },
                RoundingCase{ W, "roundWhole", -2.5, -2 }, RoundingCase{ W, "roundWhole", -3.5, -4 },
                RoundingCase{ W, "roundWhole", 0.5, 0 }, RoundingCase{ W, "roundWhole", 1.5, 2 },
                RoundingCase{ W, "roundWhole", 2.4999, 2 }, RoundingCase{ W, "roundWhole", 2.5001, 3 },
                RoundingCase{ W, "roundWhole", 0.4, 0 }, RoundingCase{ W, "roundWhole", 999.5, 1000 },
                RoundingCase{ W, "roundWhole", 0, 0 }, RoundingCase{ W, "roundWhole", 1e20, 1e20 },
                RoundingCase{ R2, "roundTo2", 125.0 / 60.0, 2.08 },
                RoundingCase{ R2, "roundTo2", 2.675, 2.68 }, RoundingCase{ R2, "roundTo2", 2.665, 2.66 },
                RoundingCase{ R2, "roundTo2", 1.07 * 2.5, 2.68 },
                RoundingCase{ R2, "roundTo2", 0.125, 0.12 }, RoundingCase{ R2, "roundTo2", 0.135, 0.14 },
                RoundingCase{ R2, "roundTo2", -0.125, -0.12 }, RoundingCase{ R2, "roundTo2", 0.005, 0 },
                RoundingCase{ R2, "roundTo2", 0.015, 0.02 }, RoundingCase{ R2, "roundTo2", 0.001, 0 },
                RoundingCase{ R2, "roundTo2", 0.0051, 0.01 }, RoundingCase{ R2, "roundTo2", 9.995, 10 },
                RoundingCase{ R2, "roundTo2", 59.0 / 60.0, 0.98 },
                RoundingCase{ R2, "roundTo2", 1234567.125, 1234567.12 },
                RoundingCase{ R2, "roundTo2", 0.1 + 0.2, 0.3 },
                RoundingCase{ C, "roundCurrency", 1.23455, 1.2346 },
                RoundingCase{ C, "roundCurrency", 1.23445, 1.2344 },
                RoundingCase{ C, "roundCurrency", 20.0 / 3.0, 6.6667 },
                RoundingCase{ C, "roundCurrency", -0.00005, 0 },
                RoundingCase{ C, "roundCurrency", 15.5, 15.5 }));

TEST(RoundingTest, LeavesNonFiniteValuesAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(roundTo2(inf), inf);
    EXPECT_EQ(roundWhole(-inf), -inf);
    // NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(roundCurrency(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundingTest, NeverGivesNegativeZero)
{
    // Negative zero compares equal to zero, so the table above would not notice it. The sign bit
    // shows it, and a displayed "-0" is avoided.
    EXPECT_FALSE(std::signbit(roundTo2(-0.001)));
    EXPECT_FALSE(std::signbit(roundWhole(-0.5)));
}

} // namespace
