/*
 * Holds a table of expected daily and monthly reports and the function that checks a database
 * against one row of it. expectReport turns a case into a request, reads that report and compares
 * its groups, rows and sums in order. The database must already hold the income fixture, as
 * nothing here fills it. A case added to the table runs in the suites that draw on it, with
 * caseName giving its test name.
 */
#pragma once

// The income fixture's reports as expected, for the report query tests on every engine.

#include "server/reports/reportquery.h"
#include "server/reports/reportrequest.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace reportcases {

// Monthly cases pass this day too and get the whole month around it. It is inline, like the rest
// of the header, so that several sources can include it.
inline const QDate REPORT_DAY(2026, 7, 15);

// A group as expected: its key, its rows known by their first summed amount (AMOUNT, or
// TOTALAMT for cash) in the order printed, and its sums.
struct ExpectedGroup {
    const char *key;
    std::vector<double> rows;
    // One number for each summed column: a single one for usage and other income, two for the cash
    // count, the amount and the cash received.
    std::vector<double> sums;
};

struct QueryCase {
    const char *name;
    kuv::ReportPeriod period;
    // The place in the period's own list of reports, so a number means nothing without the period:
    // 1 is the report per administrator in the daily list, but non-members per computer in the
    // monthly one.
    int index;
    kuv::PaidFilter paid;
    std::vector<ExpectedGroup> groups;
    std::vector<double> grandSums;
};

// gtest finds this through the argument's namespace and prints the name in its messages instead of
// the struct's raw bytes.
inline void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.name;
}

// The vectors are later compared with == and no tolerance, so an amount has to come out as the
// same double as the literal written in the case.
inline std::vector<double> toVector(const QList<kuv::Money> &values)
{
    std::vector<double> numbers;
    for (const kuv::Money &value : values)
        numbers.push_back(value.toDouble());
    return numbers;
}

using P = kuv::PaidFilter;
using D = kuv::ReportPeriod;

// Keys sort by their characters: "SYSTEM" before "admin".
inline const QueryCase QUERY_CASES[] = {
    QueryCase{"DailyPerComputerAll", D::Daily, 0, P::All,
              {{"PC1", {10.50, 20.00}, {30.50}},
               {"PC2", {15.25, 45.75, 5.10}, {66.10}},
               {"PC3", {}, {0}},
               {"PC9", {9.50}, {9.50}}},
              {106.10}},
    QueryCase{"DailyPerComputerPaid", D::Daily, 0, P::Paid,
              {{"PC1", {10.50, 20.00}, {30.50}}, {"PC2", {45.75}, {45.75}}, {"PC3", {}, {0}}},
              {76.25}},
    QueryCase{"DailyPerComputerNotPaid", D::Daily, 0, P::NotPaid,
              {{"PC1", {}, {0}},
               {"PC2", {15.25, 5.10}, {20.35}},
               {"PC3", {}, {0}},
               {"PC9", {9.50}, {9.50}}},
              {29.85}},
    QueryCase{"DailyNonMemberPerComputerAll", D::Daily, 5, P::All,
              {{"PC1", {20.00}, {20.00}},
               {"PC2", {15.25, 45.75}, {61.00}},
               {"PC3", {}, {0}},
               {"PC9", {9.50}, {9.50}}},
              {90.50}},
    QueryCase{"DailyPerAdminAll", D::Daily, 1, P::All,
              {{"SYSTEM", {9.50}, {9.50}},
               {"admin", {20.00}, {20.00}},
               {"jose", {}, {0}},
               {"maria", {10.50, 15.25, 45.75, 5.10}, {76.60}}},
              {106.10}},
    QueryCase{"DailyNonMemberPerAdminNotPaid", D::Daily, 2, P::NotPaid,
              {{"SYSTEM", {9.50}, {9.50}},
               {"admin", {}, {0}},
               {"jose", {}, {0}},
               {"maria", {15.25}, {15.25}}},
              {24.75}},
    QueryCase{"DailyOtherIncomePaid", D::Daily, 3, P::Paid,
              {{"admin", {6.00, 4.50}, {10.50}}, {"jose", {}, {0}}, {"maria", {}, {0}}},
              {10.50}},
    QueryCase{"DailyOtherIncomeAll", D::Daily, 3, P::All,
              {{"admin", {6.00, 4.50}, {10.50}}, {"jose", {}, {0}}, {"maria", {25.00}, {25.00}}},
              {35.50}},
    QueryCase{"DailyCashCountIgnoresNotPaid", D::Daily, 4, P::NotPaid,
              {{"admin", {26.00}, {26.00, 50.00}},
               {"jose", {}, {0, 0}},
               {"maria", {10.50, 45.75}, {56.25, 120.00}}},
              {82.25, 170.00}},
    QueryCase{"MonthlyPerComputerAll", D::Monthly, 0, P::All,
              {{"PC1", {10.50, 20.00, 7.00, 12.35}, {49.85}},
               {"PC2", {40.00, 15.25, 45.75, 5.10}, {106.10}},
               {"PC3", {}, {0}},
               {"PC9", {9.50}, {9.50}}},
              {165.45}},
    QueryCase{"MonthlyNonMemberNotPaidIsPerComputer", D::Monthly, 1, P::NotPaid,
              {{"PC1", {7.00, 12.35}, {19.35}},
               {"PC2", {15.25}, {15.25}},
               {"PC3", {}, {0}},
               {"PC9", {9.50}, {9.50}}},
              {44.10}},
    QueryCase{"MonthlyOtherIncomeAll", D::Monthly, 2, P::All,
              {{"admin", {6.00, 4.50}, {10.50}}, {"jose", {}, {0}}, {"maria", {35.00, 25.00}, {60.00}}},
              {70.50}},
};

// Reads the case's report from `db` and compares groups, rows and sums with the case.
inline void expectReport(const QSqlDatabase &db, const QueryCase &c)
{
    const auto request = kuv::reportRequest(c.period, c.index, c.paid, REPORT_DAY, QLocale::c());
    ASSERT_TRUE(request.has_value());
    const kuv::ReportDefinition &definition = kuv::reportDefinition(request->layout);
    // Finds the place of the first summed column within a row, which requires a layout that sums
    // at least one. That column's amounts stand for the rows in the comparison below.
    const int identifying = definition.columnOf(definition.sums.first().field);

    QString error;
    const std::optional<kuv::ReportData> data =
        kuv::readReport(db, definition, request->filter, &error);
    ASSERT_TRUE(data.has_value()) << error.toStdString();

    // Asserted because the loop uses one index for both lists. A fatal failure only leaves this
    // function, and the calling test goes on after it.
    ASSERT_EQ(data->groups.size(), qsizetype(c.groups.size()));
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
        const kuv::ReportGroup &group = data->groups[qsizetype(g)];
        SCOPED_TRACE(group.key.toStdString());
        EXPECT_EQ(group.key, QLatin1String(c.groups[g].key));
        std::vector<double> rows;
        for (const QVariantList &row : group.rows)
            rows.push_back(row.value(identifying).toDouble());
        // Order counts, not only content: PC2's day must read 15.25, 45.75, 5.10. An empty list
        // stands for a group without rows, such as PC3, which must still be there with a sum of 0.
        EXPECT_EQ(rows, c.groups[g].rows);
        EXPECT_EQ(toVector(group.sums), c.groups[g].sums);
    }
    // For the daily report per computer this is 30.50 + 66.10 + 0 + 9.50 = 106.10, and its paid
    // and unpaid cases split that into 76.25 and 29.85.
    EXPECT_EQ(toVector(data->grandSums), c.grandSums);
}

// Names must be unique within the table and free of blanks, as gtest adds them to the test's own
// name.
inline std::string caseName(const testing::TestParamInfo<QueryCase> &info)
{
    return info.param.name;
}

} // namespace reportcases
