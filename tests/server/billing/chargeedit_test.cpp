// Editing a charge's cells: pricing from quantity and unit price, what a typed amount
// derives, and the negative numbers refused while typing.

#include "server/billing/chargeedit.h"

#include "support/moneyvalue.h"

#include <gtest/gtest.h>

using namespace kuv;

TEST(ChargeEdit, AmountIsTheWholeNumberNearestToQuantityTimesPrice)
{
    struct Case {
        double qty;
        double unitPrice;
        double amount;
    };
    // Exact halves go to the even neighbour here as well: 1.5 x 3 is 4.5 and becomes 4, and 2 x
    // 0.25 is 0.5 and becomes 0.
    const Case cases[] = {
        {3, 2.50, 8}, // 7.5 goes to the even 8
        {1, 2.50, 2}, // 2.5 goes to the even 2
        {3, 5, 15},   {0, 20, 0}, {1.5, 3, 4}, {2, 0.25, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChargeEdit::chargeAmount(c.qty, money(c.unitPrice)), Money::fromDouble(c.amount))
            << c.qty << " x " << c.unitPrice;
    // The product would be 1e18, too large for an amount, so there is no result at all.
    EXPECT_FALSE(ChargeEdit::chargeAmount(1e12, money(1e6)));
}

TEST(ChargeEdit, CellUpdatesDeriveTheOtherFigures)
{
    // The figures in typed are the row as it stands once the named column has been edited, and
    // after is the whole row expected from that edit.
    struct Case {
        const char *name;
        ChargeColumn column;
        ChargeFigures typed;
        ChargeFigures after;
    };
    const Money hundred = *Money::fromDouble(100);
    // A typed amount is kept and the missing figure is divided out of it: 100 / 4 gives a price of
    // 25, and 100 / 20 gives a quantity of 5. With both others at 0 there is nothing to divide by,
    // and the row stays as typed. For 10 / 3 the price is held to four decimals, and the amount
    // remains 10 although 3 x 3.3333 is 9.9999.
    const Case cases[] = {
        {"qty prices", ChargeColumn::Qty, {3, money(5), Money()}, {3, money(5), money(15)}},
        {"price prices", ChargeColumn::UnitPrice, {3, money(2.5), Money()}, {3, money(2.5), money(8)}},
        {"amount derives unit price", ChargeColumn::Amount, {4, Money(), hundred}, {4, money(25), hundred}},
        {"amount derives qty", ChargeColumn::Amount, {0, money(20), hundred}, {5, money(20), hundred}},
        {"amount stands alone", ChargeColumn::Amount, {0, Money(), hundred}, {0, Money(), hundred}},
        {"amount keeps decimals", ChargeColumn::Amount, {3, Money(), money(10)},
         {3, money(3.3333), money(10)}},
        {"description derives nothing", ChargeColumn::Description, {3, money(5), Money()},
         {3, money(5), Money()}},
    };
    for (const Case &c : cases) {
        const std::optional<ChargeFigures> after = ChargeEdit::afterUpdate(c.column, c.typed);
        ASSERT_TRUE(after) << c.name;
        // Quantity is a double and is compared with a tolerance; the two Money figures must match
        // exactly.
        EXPECT_DOUBLE_EQ(after->qty, c.after.qty) << c.name;
        EXPECT_EQ(after->unitPrice, c.after.unitPrice) << c.name;
        EXPECT_EQ(after->amount, c.after.amount) << c.name;
    }
}

TEST(ChargeEdit, NegativeNumbersAreRefusedWhileTyping)
{
    struct Case {
        ChargeColumn column;
        const char *text;
        int itemType;
        const char *putBack; // nullptr: the text stands
    };
    // These are the figures from before the typing. A refused text is replaced by the old figure
    // of the same column, written without trailing zeros: "2.5", not "2.50".
    const ChargeSnapshot before{3, money(2.5), money(8), 0};
    const Case cases[] = {
        {ChargeColumn::Qty, "-1", 0, "3"},
        {ChargeColumn::Qty, "-", 0, nullptr}, // no number yet counts as 0
        {ChargeColumn::Qty, "4", 0, nullptr},
        {ChargeColumn::UnitPrice, "-2", 0, "2.5"},
        {ChargeColumn::Amount, "-8", 0, "8"},
        {ChargeColumn::Amount, "-8", 1, "8"},
        {ChargeColumn::Amount, "-8", 2, nullptr}, // a returned inventory item
        {ChargeColumn::Amount, "abc", 0, nullptr},
        {ChargeColumn::Description, "-1", 0, nullptr},
    };
    for (const Case &c : cases) {
        ChargeSnapshot snapshot = before;
        // The item type decides only the Amount cases: -8 is refused for types 0 and 1 and stands
        // for type 2.
        snapshot.itemType = c.itemType;
        const std::optional<QString> putBack =
            ChargeEdit::refusedNegative(c.column, QLatin1String(c.text), snapshot);
        // An empty result means the typed text may stay, so a nullptr in the table is checked as
        // the absence of a text to put back.
        if (c.putBack)
            EXPECT_EQ(putBack, QLatin1String(c.putBack)) << c.text;
        else
            EXPECT_FALSE(putBack) << c.text;
    }
}
