// The report statements, and a station's bill, find their rows through the café's indexes:
// the period through the detail table's index on START, the unpaid usage of one station
// through ACCOUNTING's index on PCNO and PAID. Read from SQLite's own query plan.

#include "server/core/db/sqlrunner.h"
#include "server/reports/reportquery.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Runs the statement under EXPLAIN QUERY PLAN with its values bound and returns the text of the
// plan's steps. A statement that fails marks the test as failed and gives an empty list.
QStringList queryPlan(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QStringList details;
    auto plan = runQuery(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    EXPECT_TRUE(plan) << plan.error().toStdString();
    // SQLite answers with the columns id, parent, one unused and detail, so column 3 holds the
    // readable step.
    while (plan && plan->next())
        details.append(plan->value(3).toString());
    return details;
}

struct PlanCase {
    const char *name;
    ReportLayoutId layout;
    PaidFilter paid;
    Membership members;
    // Looked for as a part of a plan step, so the bare index name is enough.
    const char *index;
};

class ReportIndexesTest : public testing::TestWithParam<PlanCase>
{
};

TEST_P(ReportIndexesTest, TheReportReadsItsPeriodThroughTheIndexOnStart)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "reads SQLite's query plan";
    const PlanCase &c = GetParam();
    TempCafe cafe;
    // No rows are added first, as the plan is chosen when the statement is prepared.
    ReportFilter filter = ReportFilter::monthOf(QDate(2026, 1, 1));
    filter.paid = c.paid;
    filter.members = c.members;
    const ReportStatement statement = reportStatement(reportDefinition(c.layout), filter);
    const QStringList plan = queryPlan(cafe.db(), statement.sql, statement.values);
    const QString joined = plan.join(QLatin1String(" | "));
    // Exactly one step may name the index: none would mean the period is found some other way, two
    // that the index is gone through twice.
    EXPECT_EQ(plan.filter(QLatin1String(c.index)).size(), 1) << joined.toStdString();
    // A step that walks a whole table or alias whose name begins with C would contain this text.
    EXPECT_TRUE(plan.filter(QStringLiteral("SCAN C")).isEmpty()) << joined.toStdString();
}

// The paid and member filters vary because an added condition could draw the planner to a
// different index.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReportIndexesTest,
    testing::Values(
        PlanCase{"PerComputerAll", ReportLayoutId::PrtDay, PaidFilter::All, Membership::Everyone, "ACCOUNTING_START"},
        PlanCase{"PerComputerNonMembersPaid", ReportLayoutId::PrtDay, PaidFilter::Paid, Membership::NonMembersOnly,
                 "ACCOUNTING_START"},
        PlanCase{"PerAdministratorNotPaid", ReportLayoutId::PrtAdmin, PaidFilter::NotPaid, Membership::Everyone,
                 "ACCOUNTING_START"},
        PlanCase{"OtherIncome", ReportLayoutId::PrtOthersAdmin, PaidFilter::All, Membership::Everyone,
                 "BILLOTHERS_START"},
        PlanCase{"CashCount", ReportLayoutId::PrtCash, PaidFilter::All, Membership::Everyone, "CASH_START"}),
    [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

TEST(ReportIndexes, AStationsUnpaidUsageIsFoundThroughItsIndex)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "reads SQLite's query plan";
    TempCafe cafe;
    const QStringList plan = queryPlan(
        cafe.db(), QStringLiteral("SELECT * FROM ACCOUNTING WHERE PCNO = ? AND PAID = 0"),
        {QStringLiteral("PC1")});
    // The brackets list the columns that narrow the search. A plan using the index for the station
    // alone would say (PCNO=?) and fail here, though it names the same index.
    EXPECT_EQ(plan.filter(QStringLiteral("INDEX ACCOUNTING_PCNO_PAID (PCNO=? AND PAID=?)")).size(), 1)
        << plan.join(QLatin1String(" | ")).toStdString();
}

} // namespace
