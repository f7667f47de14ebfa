/*
 * Holds formatNumber to exact texts, because a mask fixes rounding, grouping, sign and currency
 * letters down to the character. A table of value, mask and expected text runs through one
 * parameterized test, and two further tests change settings around the same call. Those settings,
 * Qt's default locale and the currency letters given to setCurrencyLetters, are shared by the
 * whole process, so each of the two tests puts them back before it ends. The money rows of the
 * table count on the letters being Php when they run.
 */
#include "common/numbermask.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct MaskCase
{
    NumberMask mask;
    double value;
    const char *expected;
};

class NumberMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(NumberMaskTest, FormatsLikeTheMask)
{
    const MaskCase &c = GetParam();
    // The value goes into the failure text because a MaskCase has no printer here and gtest would
    // show only its bytes.
    EXPECT_EQ(formatNumber(c.value, c.mask).toStdString(), c.expected) << "value " << c.value;
}

using M = NumberMask;

// Halves round away from zero: 0.125 gives 0.13, where rounding to even would give 0.12. The
// double nearest 2.675 lies just below it, yet 2.68 is expected, so rounding has to follow the
// number as typed. A result that rounds to zero loses its minus, as -0.001 does.
INSTANTIATE_TEST_SUITE_P(
        Values, NumberMaskTest,
        ::testing::Values(
                MaskCase{ M::Fixed2, 1234.5, "1234.50" }, MaskCase{ M::Fixed2, 0, "0.00" },
                MaskCase{ M::Fixed2, 0.5, "0.50" }, MaskCase{ M::Fixed2, -1234.5, "-1234.50" },
                MaskCase{ M::Fixed2, 2.675, "2.68" }, MaskCase{ M::Fixed2, 0.125, "0.13" },
                MaskCase{ M::Fixed2, -0.125, "-0.13" }, MaskCase{ M::Fixed2, 9.999, "10.00" },
                MaskCase{ M::Fixed2, -0.001, "0.00" }, MaskCase{ M::Fixed2, 1e7, "10000000.00" },
                MaskCase{ M::Fixed2NoLeadingZero, 0, ".00" },
                MaskCase{ M::Fixed2NoLeadingZero, 0.5, ".50" },
                MaskCase{ M::Fixed2NoLeadingZero, -0.5, "-.50" },
                MaskCase{ M::Fixed2NoLeadingZero, 12.3, "12.30" },
                MaskCase{ M::Thousands2, 0, "0.00" }, MaskCase{ M::Thousands2, 999.999, "1,000.00" },
                MaskCase{ M::Thousands2, 1234567.891, "1,234,567.89" },
                MaskCase{ M::Thousands2, -1234.5, "-1,234.50" },
                MaskCase{ M::Thousands2, 123456, "123,456.00" },
                MaskCase{ M::ThousandsWhole, 1234.5, "1,235" },
                MaskCase{ M::ThousandsWhole, 2.5, "3" }, MaskCase{ M::ThousandsWhole, 0.4, "0" },
                MaskCase{ M::ThousandsWhole, -1234567, "-1,234,567" },
                MaskCase{ M::MoneyPhp, 1234.5, "Php1,234.50" }, MaskCase{ M::MoneyPhp, -5, "-Php5.00" },
                MaskCase{ M::MoneyPhp, 0, "Php0.00" }, MaskCase{ M::MoneyPHP, 1234.5, "PHP1,234.50" },
                MaskCase{ M::MoneyPHP, -0.004, "PHP0.00" }));

TEST(NumberMaskLocale, IgnoresTheDefaultLocale)
{
    // A default-constructed QLocale copies the current default, which makes it the value to
    // restore. German would write 1.234,50.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = formatNumber(1234.5, NumberMask::Thousands2);
    QLocale::setDefault(before);
    EXPECT_EQ(text, QStringLiteral("1,234.50"));
}

// The café's CURRENCY stands in the money masks: as set in one, in capitals in the other.
TEST(NumberMaskCurrency, TheMoneyMasksCarryTheCafesLetters)
{
    const struct {
        const char *letters;
        const char *mixed;
        const char *capitals;
    } cases[] = {{"EUR", "EUR1,234.50", "EUR1,234.50"},
                 {"kr", "kr1,234.50", "KR1,234.50"},
                 {" Php ", "Php1,234.50", "PHP1,234.50"},
                 {"", "Php1,234.50", "PHP1,234.50"}}; // blank: as before it was set
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        // The letters are trimmed before use, so " Php " leaves no gap before the digits.
        setCurrencyLetters(QLatin1String(c.letters));
        EXPECT_EQ(formatNumber(1234.5, NumberMask::MoneyPhp), QLatin1String(c.mixed));
        EXPECT_EQ(formatNumber(1234.5, NumberMask::MoneyPHP), QLatin1String(c.capitals));
    }
    setCurrencyLetters(DEFAULT_CURRENCY_LETTERS);
    EXPECT_EQ(currencyLetters(), QStringLiteral("Php"));
}

} // namespace
