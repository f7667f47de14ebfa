/*
 * Checks that Val reads a number from the start of a text and gives 0 where none can be read,
 * through a table of texts with the value expected for each.
 */
#include "common/val.h"

#include <gtest/gtest.h>

namespace {

struct ValCase
{
    const char *text;
    double expected;
};

class ValTest : public ::testing::TestWithParam<ValCase>
{
};

TEST_P(ValTest, ReadsTheLeadingNumber)
{
    const ValCase &c = GetParam();
    EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << "text: \"" << c.text << '"';
}

// Reading stops at the first character that does not fit, so "1,000" gives 1 and "1.2.3" gives
// 1.2. An exponent counts only with digits after it: "1e3" is 1000, "1e+" is 1. Numbers too large
// or too small for a double give 0.
INSTANTIATE_TEST_SUITE_P(
        Texts, ValTest,
        ::testing::Values(ValCase{ "", 0 }, ValCase{ "abc", 0 }, ValCase{ "12.50", 12.5 },
                          ValCase{ "1,000", 1 }, ValCase{ "  42", 42 }, ValCase{ "\t\n 7", 7 },
                          ValCase{ " 1", 1 }, ValCase{ "-1", -1 }, ValCase{ "+3.25", 3.25 },
                          ValCase{ "-.5", -0.5 }, ValCase{ ".75x", 0.75 }, ValCase{ "5.", 5 },
                          ValCase{ ".", 0 }, ValCase{ "-", 0 }, ValCase{ "+.", 0 },
                          ValCase{ "1e3", 1000 }, ValCase{ "2.5E-2", 0.025 },
                          ValCase{ "1e", 1 }, ValCase{ "1e+", 1 }, ValCase{ "3ex", 3 },
                          ValCase{ "12 minutes", 12 }, ValCase{ "Php5.00", 0 },
                          ValCase{ "1.2.3", 1.2 }, ValCase{ "--1", 0 },
                          ValCase{ "007", 7 }, ValCase{ "1e999", 0 },
                          ValCase{ "1e-999", 0 }, ValCase{ "inf", 0 }, ValCase{ "nan", 0 },
                          ValCase{ "0x1A", 0 }, ValCase{ "١٢", 0 }));

} // namespace
