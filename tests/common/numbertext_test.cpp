// Numbers typed into boxes and grid cells: a whole number text is read, anything else is
// refused, and the dotted IPv4 form of station addresses.

#include "common/dottedipv4.h"
#include "common/numbertext.h"

#include <gtest/gtest.h>

// Blank text reads as 0 and is not refused, so a caller who needs an entry has to check for blank
// first. Spaces around the number and an exponent are accepted, but a thousands comma or a
// trailing unit refuses the whole text. "1e999" is refused because it overflows a double, and
// "inf" and "nan" are refused as words.
TEST(NumberFromText, ReadsOnlyAWholeNumberText)
{
    const struct {
        const char *typed;
        std::optional<double> read;
    } cases[] = {
        {"60", 60.0},        {" 12.5 ", 12.5},    {"-2", -2.0},        {"1e3", 1000.0},
        {"", 0.0},           {"   ", 0.0},        {"one hour", std::nullopt},
        {"abc", std::nullopt}, {"12 min", std::nullopt}, {"1,000", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberFromText(QString::fromLatin1(c.typed)), c.read);
    }
}

TEST(NumberFromText, TheMessageSaysWhatWasTypedAndWhatIsExpected)
{
    // The typed text is trimmed before it is quoted; the hint follows it unchanged.
    EXPECT_EQ(notANumberMessage(QStringLiteral(" one hour"), QStringLiteral("Minutes, like 60.")),
              QStringLiteral("\"one hour\" is not a number. Minutes, like 60."));
}

// A plain integer conversion per part would be too lenient: "+1" converts to 1, but 127.0.0.+1
// must be refused. Surrounding spaces are allowed, a port or an empty part is not.
TEST(DottedIpv4, FourNumbersUpTo255WithDots)
{
    const struct {
        const char *typed;
        bool accepted;
    } cases[] = {
        {"127.0.0.9", true},      {"255.255.255.255", true}, {" 10.0.0.1 ", true},
        {"192.168.1.300", false}, {"127.0.0", false},        {"127.0.0.1.5", false},
        {"127..0.1", false},      {"127.0.0.-1", false},     {"a.b.c.d", false},
        {"", false},              {"N/A", false},            {"127.0.0.1:80", false},
        {"1234.0.0.1", false},    {"127.0.0.+1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(isDottedIpv4(QString::fromLatin1(c.typed)), c.accepted);
    }
}

// 0.1 + 0.2 is slightly more than 0.3 as a double, and the surplus must not reach the text.
TEST(MinutesText, WholeMinutesHaveNoDecimals)
{
    const struct {
        double minutes;
        const char *text;
    } cases[] = {
        {60, "60"}, {0, "0"}, {2.08, "2.08"}, {-1.5, "-1.5"}, {999999, "999999"}, {0.1 + 0.2, "0.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(minutesText(c.minutes), QString::fromLatin1(c.text));
    }
}

TEST(MinutesToOneDecimal, RoundsHalvesAwayFromZeroAsTheyAreTyped)
{
    const struct {
        double minutes;
        const char *text;
    } cases[] = {
        {60, "60.0"},     {0, "0.0"},          {12.35, "12.4"},   {62.65, "62.7"},
        {1.8, "1.8"},     {2.04, "2.0"},       {-1.25, "-1.3"},   {-0.04, "0.0"},
        {999999, "999999.0"}, {0.1 + 0.2, "0.3"}, {qQNaN(), "0.0"}, {qInf(), "0.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(minutesToOneDecimal(c.minutes), QString::fromLatin1(c.text));
    }
}

// One character that is no digit spoils the whole piece: two characters from position 3 are "6-",
// which gives -1, not 6. Digits alone never make a negative number, so -1 cannot be mistaken for a
// value.
TEST(DigitsAt, ReadsOnlyDigits)
{
    const QString stored = QStringLiteral("2026-03-04 05:06:07");
    const struct {
        qsizetype from;
        qsizetype count;
        int value;
    } cases[] = {
        {0, 4, 2026}, {5, 2, 3}, {17, 2, 7}, {3, 2, -1}, {10, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(digitsAt(stored, c.from, c.count), c.value);
    }
}
