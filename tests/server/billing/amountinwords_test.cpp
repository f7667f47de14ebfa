// Amounts in words: the long scale, the two forms of each scale word, the blank after every
// word, and the limits.

#include "server/billing/amountinwords.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

// One row of the worked values. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits; words is compared character by character, the closing blank
// included.
struct WordsCase {
    const char *name;
    WholeAmount n;
    const char *words;
};

// Typed as WholeAmount so that 999999 * MILLION + 999999 below is worked out in the wide type; in
// plain int the product would overflow.
const WholeAmount MILLION = powerOfTen(6);

// A comma parts the scale groups, while "and" joins a hundred to its rest inside one group: 1001
// reads "one thousand, one " but 110 "one hundred and ten ". 10^24 is the last amount with words;
// one more gives "Too big", without a closing blank, and a negative amount gives an empty text.
const WordsCase CASES[] = {
    {"zero", 0, "zero "},
    {"seven", 7, "seven "},
    {"nineteen", 19, "nineteen "},
    {"twenty", 20, "twenty "},
    {"fortyFive", 45, "forty five "},
    {"hundred", 100, "one hundred "},
    {"hundredTen", 110, "one hundred and ten "},
    {"hundredNineteen", 119, "one hundred and nineteen "},
    {"hundredTwenty", 120, "one hundred and twenty "},
    {"hundredTwentyFive", 125, "one hundred and twenty five "},
    {"thousand", 1000, "one thousand "},
    {"thousandOne", 1001, "one thousand, one "},
    {"thousandFiveHundred", 1500, "one thousand, five hundred "},
    {"twoThousandTwentyFive", 2025, "two thousand, twenty five "},
    {"twoAndAHalfMillion", 2500000, "two million, five hundred thousand "},
    {"thousandMillion", powerOfTen(9), "one thousand million "},
    {"billion", powerOfTen(12), "one billion "},
    {"twoMillionBillion", 2 * powerOfTen(18), "two million billion "},
    {"largest", powerOfTen(24), "one billion billion "},
    {"billionAndOne", powerOfTen(12) + 1, "one billion, one "},
    {"millionsOfMillions", 999999 * MILLION + 999999,
     "nine hundred and ninety nine thousand, nine hundred and ninety nine million, nine hundred "
     "and ninety nine thousand, nine hundred and ninety nine "},
    {"justAboveLargest", powerOfTen(24) + 1, "Too big"},
    {"tenToTheTwentyFive", powerOfTen(25), "Too big"},
    {"negative", -125, ""},
};

class AmountInWordsTest : public testing::TestWithParam<WordsCase> {};

} // namespace

TEST_P(AmountInWordsTest, ReadsTheAmount)
{
    EXPECT_EQ(AmountInWords(GetParam().n).toStdString(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, AmountInWordsTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<WordsCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(AmountInWords, EveryWordEndsInABlankUpToTheLargestAmount)
{
    // Steps through 1, 10, 73, 514, 3601, 25210 and 176473, which mixes teens, tens, hundreds and
    // thousands.
    for (WholeAmount n = 1; n < 1'000'000; n = n * 7 + 3) {
        const QString words = AmountInWords(n);
        EXPECT_TRUE(words.endsWith(QLatin1Char(' '))) << words.toStdString();
        EXPECT_FALSE(words.contains(QLatin1String("  "))) << words.toStdString();
    }
}
