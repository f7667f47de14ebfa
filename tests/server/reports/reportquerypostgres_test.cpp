/*
 * Runs the shared report cases on PostgreSQL. Each test opens a connection in SetUp and closes it
 * in TearDown, while the schema and the books are made once, by the first test that gets that far,
 * and kept for the rest.
 */
#include "reportquerycases.h"
#include "server/core/db/cafeconnection.h"
#include "support/incomefixture.h"
#include "support/postgresfixture.h"
#include "server/core/db/cafeschema.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

using namespace reportcases;

const QString CONNECTION = QStringLiteral("reports-postgres");

// The same café books on PostgreSQL, reached through ODBC: the report statements must give
// the same groups, rows and sums there.
class ReportQueryPostgresTest : public PostgresTest, public testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // A skip or a fatal failure only returns from the base's SetUp, so it has to be looked for
        // here before connecting.
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        m_db = openOdbcDatabase(CONNECTION, PostgresServer::ODBC_DSN, PostgresServer::LOGIN,
                                PostgresServer::PASSWORD, &error);
        ASSERT_TRUE(m_db.isValid()) << error.toStdString();
        if (s_filled)
            return;
        ASSERT_TRUE(createCafeSchema(m_db, &error)) << error.toStdString();
        income::addAdministrator(m_db, QStringLiteral("admin"));
        income::fill(m_db);
        s_filled = true;
    }

    void TearDown() override
    {
        // The member lets go of its handle first, as Qt wants none in use when a connection is
        // removed.
        m_db = QSqlDatabase();
        closeDatabase(CONNECTION);
    }

    static inline bool s_filled = false;
    QSqlDatabase m_db;
};

TEST_P(ReportQueryPostgresTest, GroupsRowsAndSumsMatchTheCafesBooks)
{
    expectReport(m_db, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, ReportQueryPostgresTest, testing::ValuesIn(QUERY_CASES), caseName);

} // namespace
