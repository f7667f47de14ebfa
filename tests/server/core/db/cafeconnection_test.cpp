#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

const QString CONNECTION = QStringLiteral("cafeconnection-test");

class SqliteFile : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early. The test's own database handles have gone
    // by then, and the file is closed before its directory is removed.
    void TearDown() override { closeDatabase(CONNECTION); }
    QString path(const char *name = "cafe.db") const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

// A failed query and one without rows both give an invalid QVariant, which turns into an empty
// text or 0 in the comparisons.
QVariant single(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    auto query = runQuery(db, sql, values);
    return query && query->next() ? query->value(0) : QVariant();
}

TEST_F(SqliteFile, OpeningAMissingFileFailsWithoutCreatingIt)
{
    QString error;
    const QSqlDatabase db = openSqliteDatabase(CONNECTION, path(), &error);
    EXPECT_FALSE(db.isValid());
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    // SQLite by itself would create a missing file on opening, so its absence has to be checked.
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QSqlDatabase::contains(CONNECTION));
}

TEST_F(SqliteFile, CreatedFileOpensAgainInWalModeWithBusyTimeout)
{
    QString error;
    {
        const QSqlDatabase created = createSqliteDatabase(CONNECTION, path(), &error);
        ASSERT_TRUE(created.isValid()) << error.toStdString();
        ASSERT_TRUE(runStatement(created, QStringLiteral("CREATE TABLE T (A TEXT)")));
    }
    closeDatabase(CONNECTION);

    const QSqlDatabase db = openSqliteDatabase(CONNECTION, path(), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    // WAL mode is recorded in the database file and survives the reopening. The busy timeout
    // belongs to one connection, so it must be set on every open.
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(single(db, QStringLiteral("PRAGMA busy_timeout")).toInt(), SQLITE_BUSY_TIMEOUT_MS);
    // The table was created as T, so the lookup must disregard case.
    EXPECT_TRUE(tableExists(db, QStringLiteral("t")));
    EXPECT_EQ(engineOf(db), SqlEngine::Sqlite);
}

TEST_F(SqliteFile, CreateNeverOverwrites)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    QString error;
    const QSqlDatabase db = createSqliteDatabase(CONNECTION, path(), &error);
    EXPECT_FALSE(db.isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
}

TEST_F(SqliteFile, ValuesAreBoundNeverSpliced)
{
    QString error;
    const QSqlDatabase db = createSqliteDatabase(CONNECTION, path(), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    ASSERT_TRUE(runStatement(db, QStringLiteral("CREATE TABLE T (A TEXT, B REAL)")));
    // Spliced into the statement, this text would end the literal and drop the table. Bound, it is
    // stored and read back character for character.
    const QString nasty = QStringLiteral("O'Brien'); DROP TABLE T; --");
    // 1.5 has an exact binary form, so the search by equality below finds the row.
    ASSERT_TRUE(runStatement(db, QStringLiteral("INSERT INTO T (A, B) VALUES (?, ?)"), {nasty, 1.5}));
    EXPECT_EQ(single(db, QStringLiteral("SELECT A FROM T WHERE B = ?"), {1.5}).toString(), nasty);

    // The failure must reach the caller with a message that names the table.
    EXPECT_FALSE(succeeded(runStatement(db, QStringLiteral("INSERT INTO MISSING VALUES (?)"), {1}), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("MISSING"))) << error.toStdString();
}

TEST_F(SqliteFile, ColumnsAreFoundWithoutRegardToCase)
{
    QString error;
    const QSqlDatabase db = createSqliteDatabase(CONNECTION, path(), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    ASSERT_TRUE(runStatement(db, QStringLiteral("CREATE TABLE PC (PCNO TEXT, RatePerHour REAL)")));
    // Columns are listed in table order and in the spelling they were created with, although
    // lookups disregard case.
    EXPECT_EQ(columnsOf(db, QStringLiteral("PC")),
              (QStringList{QStringLiteral("PCNO"), QStringLiteral("RatePerHour")}));
    EXPECT_TRUE(columnExists(db, QStringLiteral("pc"), QStringLiteral("RATEPERHOUR")));
    EXPECT_FALSE(columnExists(db, QStringLiteral("PC"), QStringLiteral("STATUS")));
    // A table name carrying further SQL yields no columns, just like an unknown table; the last
    // check shows that PC was not dropped.
    EXPECT_TRUE(columnsOf(db, QStringLiteral("PC WHERE 1=0; DROP TABLE PC")).isEmpty());
    EXPECT_TRUE(columnsOf(db, QStringLiteral("CASH")).isEmpty());
    EXPECT_TRUE(tableExists(db, QStringLiteral("PC")));
}

TEST_F(SqliteFile, TransactionRollsBackUnlessCommitted)
{
    QString error;
    const QSqlDatabase db = createSqliteDatabase(CONNECTION, path(), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    ASSERT_TRUE(runStatement(db, QStringLiteral("CREATE TABLE T (A INTEGER)")));
    {
        SqlTransaction transaction(db);
        ASSERT_TRUE(transaction.isActive()) << transaction.error().toStdString();
        ASSERT_TRUE(runStatement(db, QStringLiteral("INSERT INTO T VALUES (?)"), {1}));
    }
    {
        SqlTransaction transaction(db);
        ASSERT_TRUE(runStatement(db, QStringLiteral("INSERT INTO T VALUES (?)"), {2}));
        EXPECT_TRUE(transaction.commit()) << transaction.error().toStdString();
    }
    // One query checks both blocks: "1,2" would mean that the first was kept, and an empty result
    // that the second was lost.
    EXPECT_EQ(single(db, QStringLiteral("SELECT group_concat(A) FROM T")).toString(), QStringLiteral("2"));
}

TEST(SqlDialect, TypesPerEngine)
{
    struct Case
    {
        SqlEngine engine;
        ColumnType type;
        const char *name;
    };
    // The counter's type name already includes the primary key. Dates are TEXT on Postgres too, in
    // line with the text format tested below.
    const Case cases[] = {
        {SqlEngine::Sqlite, ColumnType::Counter, "INTEGER PRIMARY KEY AUTOINCREMENT"},
        {SqlEngine::Postgres, ColumnType::Counter, "SERIAL PRIMARY KEY"},
        {SqlEngine::Sqlite, ColumnType::Number, "REAL"},
        {SqlEngine::Postgres, ColumnType::Number, "DOUBLE PRECISION"},
        {SqlEngine::Postgres, ColumnType::Currency, "NUMERIC(19,4)"},
        {SqlEngine::Postgres, ColumnType::YesNo, "INTEGER"},
        {SqlEngine::Postgres, ColumnType::DateTime, "TEXT"},
        {SqlEngine::Sqlite, ColumnType::Text, "TEXT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columnTypeName(c.engine, c.type), QLatin1String(c.name)) << c.name;
}

TEST(SqlDialect, DateTimeRoundTripsThroughStoredText)
{
    // A leap day with one-digit minutes and seconds shows the zero padding: 5 and 9 become 05 and
    // 09.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 5, 9));
    EXPECT_EQ(toDbDateTime(when), QStringLiteral("2024-02-29 23:05:09"));
    EXPECT_EQ(fromDbDateTime(toDbDateTime(when)), when);
    // Null and text in another format both give an invalid date and time, not a guessed one.
    EXPECT_FALSE(fromDbDateTime(QVariant()).isValid());
    EXPECT_FALSE(fromDbDateTime(QStringLiteral("29/02/2024")).isValid());
}

TEST(OdbcConnection, LoginAndPasswordCannotAddOptions)
{
    // Inside braces a semicolon is part of the value and does not start a new option. A closing
    // brace would end the value early, so such a text is refused and comes back empty.
    EXPECT_EQ(odbcQuotedValue(QStringLiteral("pw")), QStringLiteral("{pw}"));
    EXPECT_EQ(odbcQuotedValue(QStringLiteral("a;DRIVER=x")), QStringLiteral("{a;DRIVER=x}"));
    EXPECT_TRUE(odbcQuotedValue(QStringLiteral("a};DRIVER={x")).isEmpty());

    QString error;
    // The data source name is checked for the semicolon itself, and the message names the
    // character.
    EXPECT_FALSE(openOdbcDatabase(CONNECTION, QStringLiteral("cafe;DRIVER=x"), {}, {}, &error).isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("holds the character ;"))) << error.toStdString();
    EXPECT_FALSE(openOdbcDatabase(CONNECTION, QStringLiteral("cafe"), QStringLiteral("u"),
                                  QStringLiteral("p}w"), &error)
                     .isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("cannot carry"))) << error.toStdString();
    // This test runs without the fixture's clean-up, so the refused calls themselves must leave no
    // connection behind.
    EXPECT_FALSE(QSqlDatabase::contains(CONNECTION));

    // A data source that is not there: the failed connection is given up again.
    EXPECT_FALSE(openOdbcDatabase(CONNECTION, QStringLiteral("kuv-test-no-such-dsn"),
                                  QStringLiteral("u"), QStringLiteral("p"), &error)
                     .isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("kuv-test-no-such-dsn"))) << error.toStdString();
    EXPECT_FALSE(QSqlDatabase::contains(CONNECTION));
}

} // namespace
