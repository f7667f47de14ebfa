// The bill's sums: totals rounded after every row, the change or balance and its mask, and
// the spoken total.

#include "server/billing/billarithmetic.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

// Each value must be one that Money::fromDouble accepts, because its result is dereferenced
// without a check.
QList<Money> amounts(std::initializer_list<double> values)
{
    QList<Money> list;
    for (double value : values)
        list.append(*Money::fromDouble(value));
    return list;
}

Money money(double value)
{
    return *Money::fromDouble(value);
}

} // namespace

TEST(BillArithmetic, TotalIsRoundedToAWholeAmountAfterEveryRow)
{
    struct Case {
        std::initializer_list<double> rows;
        double total;
    };
    // The four halves and the pair of 1.5 tell rounding after every row from rounding once at the
    // end: the exact sums are 2 and 3, but the running totals are 0 and 4. Halves go to the even
    // neighbour on the negative side too, so -2.5 becomes -2 and 10 more gives 8.
    const Case cases[] = {
        {{}, 0},
        {{12.50, 7.50}, 20},      // 12 after the first row, then 19.5 goes to 20
        {{7.50, 12.50}, 20},      // 8, then 20.5 goes to 20
        {{0.5, 0.5, 0.5, 0.5}, 0}, // every step goes back to the even 0
        {{1.5, 1.5}, 4},          // 2, then 3.5 goes to 4
        {{2.5}, 2},
        {{1500, 500}, 2000},
        {{-2.5, 10}, 8},          // a returned item of type 2 may be negative
    };
    for (const Case &c : cases) {
        const std::optional<Money> total = BillArithmetic::runningWholeTotal(amounts(c.rows));
        ASSERT_TRUE(total);
        EXPECT_EQ(*total, money(c.total)) << c.total;
        EXPECT_EQ(total->text(NumberMask::Fixed2).right(3), QStringLiteral(".00"));
    }
}

TEST(BillArithmetic, TotalBeyondTheRangeIsRefused)
{
    // One such row still fits, with 5000 units to spare; adding a second of the same size passes
    // MAX_UNITS, and the total comes back empty instead of wrapping round.
    const Money largest = *Money::fromUnits(Money::MAX_UNITS - 5000);
    EXPECT_FALSE(BillArithmetic::runningWholeTotal({largest, largest}));
}

TEST(BillArithmetic, ChangeOrBalanceWithItsMask)
{
    struct Case {
        double advance;
        double cash;
        double total;
        const char *shown;
    };
    // The result is advance plus cash less total, so 50 + 0 - 80 gives -30, a balance still owed,
    // and 0 + 100 - 80 gives 20 of change. The mask drops the zero before the point, hence ".00"
    // and ".25".
    const Case cases[] = {
        {0, 100, 80, "20.00"},
        {50, 0, 80, "-30.00"},
        {100, 0, 100, ".00"},
        {50, 0, 0, "50.00"},
        {0, 5, 125, "-120.00"},
        {0, 0.25, 0, ".25"},
    };
    for (const Case &c : cases) {
        const std::optional<Money> change =
            BillArithmetic::changeOrBalance(money(c.advance), money(c.cash), money(c.total));
        ASSERT_TRUE(change);
        EXPECT_EQ(change->text(NumberMask::Fixed2NoLeadingZero), QLatin1String(c.shown));
    }
}

TEST(BillArithmetic, ChangeBeyondTheRangeIsRefused)
{
    const Money largest = *Money::fromUnits(Money::MAX_UNITS);
    // The first call goes past the upper end by adding advance and cash. The second starts from
    // minus the largest amount and takes the largest away again, which goes past the lower end.
    EXPECT_FALSE(BillArithmetic::changeOrBalance(largest, largest, Money()));
    EXPECT_FALSE(BillArithmetic::changeOrBalance(Money(), Money().minus(largest).value(), largest));
}

TEST(BillArithmetic, AnnouncementEndsWithABlankBeforeTheStop)
{
    EXPECT_EQ(BillArithmetic::billAnnouncement(QStringLiteral("PC01"), money(125)),
              QStringLiteral("PC01! Total bill is.. one hundred and twenty five ."));
    EXPECT_EQ(BillArithmetic::billAnnouncement(QStringLiteral("PC'02"), money(1500)),
              QStringLiteral("PC'02! Total bill is.. one thousand, five hundred ."));
}
