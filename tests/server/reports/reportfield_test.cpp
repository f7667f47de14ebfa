/*
 * Checks fieldText, which turns a stored value into the text a report prints, against a table of
 * values, formats and expected texts. Each row of the table becomes a test of its own, and the one
 * test body compares the result with the row's text.
 */
#include "server/reports/reportfield.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

// The name becomes the end of a gtest name, so it has to be unique and free of blanks and
// punctuation.
struct FieldCase {
    const char *name;
    QVariant value;
    FieldFormat format;
    const char *text;
};

class ReportFieldTest : public testing::TestWithParam<FieldCase>
{
};

TEST_P(ReportFieldTest, PrintsTheFieldWithItsMask)
{
    const FieldCase &c = GetParam();
    EXPECT_EQ(fieldText(c.value, c.format), QLatin1String(c.text));
}

// A moment loses its seconds without rounding up: 13:00:59 prints as 01:00 PM. Text that is no
// moment passes through as stored, and a null value gives an empty string even under the Money
// mask.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReportFieldTest,
    testing::Values(
        FieldCase{"MoneyWithThousands", QVariant(1234.5), FieldFormat::Money, "1,234.50"},
        FieldCase{"MoneyStoredAsText", QVariant(QStringLiteral("45.7500")), FieldFormat::Money, "45.75"},
        FieldCase{"NegativeMoney", QVariant(-5.0), FieldFormat::Money, "-5.00"},
        FieldCase{"UsedMinutesWhole", QVariant(1440.0), FieldFormat::WholeMinutes, "1,440"},
        FieldCase{"PauseMinutesTwoDecimals", QVariant(12.5), FieldFormat::Minutes, "12.50"},
        FieldCase{"MomentAfternoon", QVariant(QStringLiteral("2026-07-15 13:00:59")),
                  FieldFormat::DateTime, "07/15/2026 01:00 PM"},
        FieldCase{"MomentJustAfterMidnight", QVariant(QStringLiteral("2026-07-16 00:05:00")),
                  FieldFormat::DateTime, "07/16/2026 12:05 AM"},
        FieldCase{"UnreadableMomentAsStored", QVariant(QStringLiteral("yesterday")),
                  FieldFormat::DateTime, "yesterday"},
        FieldCase{"Text", QVariant(QStringLiteral("Anonymous")), FieldFormat::Text, "Anonymous"},
        FieldCase{"NullPrintsNothing", QVariant(), FieldFormat::Money, ""}),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

} // namespace
