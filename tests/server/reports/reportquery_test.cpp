/*
 * Reads reports from a filled SQLite or other test café and compares them with the expected books.
 * The parameterised suite fills one café before its first test and shares it, so its tests must
 * not write. The tests that follow add a station or drop a table, and so each makes a café of its
 * own.
 */
#include "reportquerycases.h"
#include "support/incomefixture.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kuv;
namespace {

using namespace reportcases;

// The cases only read, so they share one café (making a café database takes a while).
class ReportQueryTest : public testing::TestWithParam<QueryCase>
{
protected:
    // gtest calls this once for the whole suite. The matching reset frees the café after the last
    // test instead of leaving it until the program's static objects are destroyed.
    static void SetUpTestSuite()
    {
        s_cafe = std::make_unique<TempCafe>();
        income::fill(s_cafe->db());
    }
    static void TearDownTestSuite() { s_cafe.reset(); }

    static inline std::unique_ptr<TempCafe> s_cafe;
};

TEST_P(ReportQueryTest, GroupsRowsAndSumsMatchTheCafesBooks)
{
    expectReport(s_cafe->db(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, ReportQueryTest, testing::ValuesIn(QUERY_CASES), caseName);

TEST(ReportQuery, DetailFieldsStandUnderTheirOwnCaptions)
{
    TempCafe cafe;
    income::fill(cafe.db());
    const ReportDefinition &definition = reportDefinition(ReportLayoutId::PrtDay);
    const auto data = readReport(cafe.db(), definition, ReportFilter::dayOf(REPORT_DAY));
    ASSERT_TRUE(data.has_value());
    // These sizes are asserted because the indexing below would otherwise run past the end.
    ASSERT_EQ(data->groups.size(), 4);
    ASSERT_EQ(data->groups[1].rows.size(), 3);
    const QVariantList row = data->groups[1].rows[1]; // PC2 at 13:00

    // Looks a value up by its printed caption, so a field that has slipped into a neighbouring
    // column is noticed.
    const auto field = [&](const char *caption) {
        for (int i = 0; i < definition.columns.size(); ++i) {
            if (definition.columns[i].caption == QLatin1String(caption))
                return row.value(i);
        }
        ADD_FAILURE() << "no column " << caption;
        return QVariant();
    };
    EXPECT_EQ(field("MEMBER:").toString(), QStringLiteral("Anonymous"));
    EXPECT_DOUBLE_EQ(field("AMOUNT:").toDouble(), 45.75);
    EXPECT_DOUBLE_EQ(field("USED MINS:").toDouble(), 90);
    EXPECT_EQ(field("START:").toString(), QStringLiteral("2026-07-15 13:00:00"));
    EXPECT_DOUBLE_EQ(field("PAUSE MINS:").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(field("FREE MINS:").toDouble(), 0);
    EXPECT_DOUBLE_EQ(field("RATE/HR:").toDouble(), 30);
}

TEST(ReportQuery, AStationListedTwiceFormsOneGroupWithItsRowsOnce)
{
    TempCafe cafe;
    income::fill(cafe.db());
    // The second PC1 differs only in its address. If each usage row were matched with both
    // stations, the group would hold 4 rows and 61.00 instead of 2 rows and 30.50.
    income::addStation(cafe.db(), QStringLiteral("PC1"), QStringLiteral("127.0.0.9"));
    const auto data = readReport(cafe.db(), reportDefinition(ReportLayoutId::PrtDay),
                                 ReportFilter::dayOf(REPORT_DAY));
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->groups.size(), 4);
    EXPECT_EQ(data->groups[0].key, QStringLiteral("PC1"));
    EXPECT_EQ(data->groups[0].rows.size(), 2);
    EXPECT_EQ(toVector(data->groups[0].sums), std::vector<double>{30.50});
    EXPECT_EQ(toVector(data->grandSums), std::vector<double>{106.10});
}

TEST(ReportQuery, AFailingQueryTellsWhy)
{
    TempCafe cafe;
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("DROP TABLE CASH")));
    QString error;
    EXPECT_FALSE(readReport(cafe.db(), reportDefinition(ReportLayoutId::PrtCash),
                            ReportFilter::dayOf(REPORT_DAY), &error));
    // The wording belongs to the database engine, so only the table's name is looked for, in
    // either case.
    EXPECT_TRUE(error.contains(QStringLiteral("CASH"), Qt::CaseInsensitive)) << error.toStdString();
}

} // namespace
