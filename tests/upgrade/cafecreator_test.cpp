/*
 * Creates new café databases in temporary folders and checks what is left there: tables, defaults,
 * indexes, the first INITVAR and USERS rows, the file mode and var.ini. Some tests query the open
 * connection of a TempCafe; others call createCafeDatabase() on a folder they prepared and read
 * the result back through firstValueIn(). The refusal cases compare the folder before and after
 * the call, since a refused creation must leave no trace. Tests that depend on SQLite's catalogue
 * or file mode skip themselves on PostgreSQL.
 */
#include "common/passwordhash.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqlrunner.h"
#include "upgrade/cafecreator.h"

#include "support/tempcafe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

using namespace kuv;
using namespace kuvupgrade;

namespace {

// A file that cannot be opened gives "<missing>" and not an empty array, so it can't be mistaken
// for an empty file in a comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because ASSERT_* leaves the function without a value. Such a failure ends only this
// helper; the calling test is marked as failed but runs on. The file is closed on return, so the
// content is there for the code under test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// The first value the query finds in a new SQLite café database, as text; a failure and
// "<none>" when the database cannot be read or has no such row.
QString firstValueIn(const QString &databasePath, const QString &sql)
{
    const QString connection = QStringLiteral("first-value");
    QString value = QStringLiteral("<none>");
    {
        // The handle and the query live in this inner block because Qt wants both gone before
        // their named connection is removed. Moving closeDatabase() inside would leave them
        // pointing at a connection in use.
        QString error;
        const QSqlDatabase db = openSqliteDatabase(connection, databasePath, &error);
        // A failed open becomes a failed Result, so the branch below reports both an open error
        // and a query error.
        auto query = db.isValid() ? runQuery(db, sql) : Result<QSqlQuery>(Failure{error});
        if (!query)
            ADD_FAILURE() << query.error().toStdString();
        else if (query->next())
            value = query->value(0).toString();
    }
    closeDatabase(connection);
    return value;
}

// One column as SQLite describes it (PRAGMA table_info).
struct ExpectedColumn
{
    const char *table;
    const char *column;
    const char *type;
    const char *defaultValue; // nullptr: no default
    // Left out in the rows below except for CASH.START, the one column that must be given.
    bool notNull = false;
};

// The order is free, since the test collects the rows into sets; the columns of one table may
// stand apart, as PC.MAC does near the end. The tables to look at are taken from this list as
// well, so a new column or table needs its row here. BILLOTHERS.START is REAL with default 0,
// unlike the START columns of the other tables, which are TEXT.
const ExpectedColumn EXPECTED_LAYOUT[] = {
    {"PC", "PCID", "INTEGER", nullptr},
    {"PC", "PCNO", "TEXT", nullptr},
    {"PC", "IP", "TEXT", nullptr},
    {"PC", "START", "TEXT", nullptr},
    {"PC", "SETMIN", "REAL", nullptr},
    {"PC", "USED", "REAL", nullptr},
    {"PC", "REMAIN", "REAL", nullptr},
    {"PC", "MEMBER", "TEXT", nullptr},
    {"PC", "STATUS", "TEXT", nullptr},
    {"PC", "RATEPERHOUR", "REAL", "0"},
    {"PC", "MEMBERFLAG", "REAL", "0"},
    {"PC", "ADVPAY", "REAL", "0"},
    {"PC", "FREEMIN", "REAL", "0"},
    {"PC", "PAUSEMIN", "REAL", "0"},
    {"PC", "PAUSEDT", "TEXT", nullptr},
    {"PC", "PAUSES", "TEXT", nullptr},
    {"ACCOUNTING", "ID", "INTEGER", nullptr},
    {"ACCOUNTING", "PCNO", "TEXT", nullptr},
    {"ACCOUNTING", "START", "TEXT", nullptr},
    {"ACCOUNTING", "USEDMINS", "REAL", nullptr},
    {"ACCOUNTING", "RATEPERMINS", "REAL", nullptr},
    {"ACCOUNTING", "RATEPERHOUR", "REAL", "0"},
    {"ACCOUNTING", "AMOUNT", "REAL", nullptr},
    {"ACCOUNTING", "PAID", "INTEGER", "0"},
    {"ACCOUNTING", "ADMIN", "TEXT", nullptr},
    {"ACCOUNTING", "MEMBER", "TEXT", nullptr},
    {"ACCOUNTING", "MEMBERFLAG", "REAL", "0"},
    {"ACCOUNTING", "FREEMIN", "REAL", "0"},
    {"ACCOUNTING", "PAUSEMIN", "REAL", "0"},
    {"ACCOUNTING", "RATENOTE", "TEXT", nullptr},
    {"BILLOTHERS", "BILLOTHERSID", "INTEGER", nullptr},
    {"BILLOTHERS", "PCNO", "TEXT", nullptr},
    {"BILLOTHERS", "ADMIN", "TEXT", nullptr},
    {"BILLOTHERS", "MEMBER", "TEXT", nullptr},
    {"BILLOTHERS", "DESCRIPT", "TEXT", nullptr},
    {"BILLOTHERS", "QTY", "REAL", "0"},
    {"BILLOTHERS", "UNITPRICE", "REAL", "0"},
    {"BILLOTHERS", "AMOUNT", "REAL", nullptr},
    {"BILLOTHERS", "START", "REAL", "0"},
    {"BILLOTHERS", "PAID", "INTEGER", "0"},
    {"CASH", "ID", "INTEGER", nullptr},
    {"CASH", "START", "TEXT", nullptr, true},
    {"CASH", "PCNO", "TEXT", nullptr},
    {"CASH", "ADMIN", "TEXT", nullptr},
    {"CASH", "TOTALAMT", "REAL", "0"},
    {"CASH", "CASHRECV", "REAL", "0"},
    {"CASH", "CHANGE", "REAL", "0"},
    {"OTHERSDESC", "ID", "INTEGER", nullptr},
    {"OTHERSDESC", "DESCRIPT", "TEXT", nullptr},
    {"OTHERSDESC", "UNITPRICE", "REAL", "0"},
    {"RATES", "ID", "INTEGER", nullptr},
    {"RATES", "DESCRIPT", "TEXT", nullptr},
    {"RATES", "RATE", "REAL", "0"},
    {"INITVAR", "ID", "TEXT", nullptr},
    {"INITVAR", "VAL", "TEXT", nullptr},
    {"USERS", "USERNAME", "TEXT", nullptr},
    {"USERS", "PASSWORD", "TEXT", nullptr},
    {"MEMBERS", "USERNAME", "TEXT", nullptr},
    {"MEMBERS", "PASSWORD", "TEXT", nullptr},
    {"MEMBERS", "TIMELEFT", "REAL", nullptr},
    {"MEMBERS", "INITIALTIME", "REAL", nullptr},
    {"TICKETS", "NUMBER", "TEXT", nullptr},
    {"TICKETS", "PIN", "TEXT", nullptr},
    {"TICKETS", "MINUTESLEFT", "REAL", "0"},
    {"TICKETS", "MINUTESSOLD", "REAL", "0"},
    {"TICKETS", "PRICE", "REAL", "0"},
    {"TICKETS", "SOLDAT", "TEXT", nullptr},
    {"TICKETS", "SOLDBY", "TEXT", nullptr},
    {"TICKETS", "EXPIRES", "TEXT", nullptr},
    {"TICKETS", "STATION", "TEXT", nullptr},
    {"RATESCHEDULE", "ID", "INTEGER", nullptr},
    {"RATESCHEDULE", "DAYS", "TEXT", nullptr},
    {"RATESCHEDULE", "FROMTIME", "TEXT", nullptr},
    {"RATESCHEDULE", "TOTIME", "TEXT", nullptr},
    {"RATESCHEDULE", "RATE", "REAL", "0"},
    {"BILLOTHERS", "SHIFT", "REAL", nullptr},
    {"CASH", "SHIFT", "REAL", nullptr},
    {"SHIFTS", "ID", "INTEGER", nullptr},
    {"SHIFTS", "ADMIN", "TEXT", nullptr},
    {"SHIFTS", "OPENED", "TEXT", nullptr},
    {"SHIFTS", "CLOSED", "TEXT", nullptr},
    {"SHIFTS", "CLOSEDBY", "TEXT", nullptr},
    {"SHIFTS", "OPENINGFLOAT", "REAL", "0"},
    {"SHIFTS", "CASHTAKEN", "REAL", "0"},
    {"SHIFTS", "CHANGEGIVEN", "REAL", "0"},
    {"SHIFTS", "EXPECTED", "REAL", "0"},
    {"SHIFTS", "COUNTED", "REAL", nullptr},
    {"SHIFTS", "CARRIEDIN", "REAL", "0"},
    {"PC", "MAC", "TEXT", nullptr},
    {"PC", "ZONE", "REAL", nullptr},
    {"RATESCHEDULE", "ZONE", "REAL", nullptr},
    {"ZONES", "ID", "INTEGER", nullptr},
    {"ZONES", "NAME", "TEXT", nullptr},
    {"ZONES", "RATE", "REAL", "0"},
};

// Turns a column into one line of text, so that expected and actual columns compare as plain
// strings and a mismatch can be read in the output. CASH.START gives "CASH.START TEXT default=none
// not null", PC.ADVPAY gives "PC.ADVPAY REAL default=0".
std::string describe(const QString &table, const QString &column, const QString &type,
                     const QVariant &defaultValue, bool notNull)
{
    return QStringLiteral("%1.%2 %3 default=%4%5")
        .arg(table, column, type,
             defaultValue.isNull() ? QStringLiteral("none") : defaultValue.toString(),
             notNull ? QStringLiteral(" not null") : QString())
        .toStdString();
}

TEST(CafeCreator, CreatesEveryTableAndColumnOfTheLayout)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "reads SQLite's own catalogue and file";
    TempCafe cafe;
    std::set<std::string> expected;
    std::set<QString> tables;
    for (const ExpectedColumn &c : EXPECTED_LAYOUT) {
        // A missing default becomes a null QVariant, which is also how SQL NULL arrives from
        // dflt_value, so describe() writes "none" on both sides.
        expected.insert(describe(QLatin1String(c.table), QLatin1String(c.column),
                                 QLatin1String(c.type),
                                 c.defaultValue ? QVariant(QLatin1String(c.defaultValue)) : QVariant(),
                                 c.notNull));
        tables.insert(QLatin1String(c.table));
    }

    std::set<std::string> actual;
    for (const QString &table : tables) {
        auto info = runQuery(cafe.db(), QStringLiteral("SELECT name, type, dflt_value, \"notnull\" "
                                                       "FROM pragma_table_info(?)"),
                             {table});
        ASSERT_TRUE(info);
        while (info->next())
            actual.insert(describe(table, info->value(0).toString(), info->value(1).toString(),
                                   info->value(2), info->value(3).toInt() != 0));
    }
    // Comparing whole sets works in both directions: a column that is missing and one that is not
    // in the list both fail.
    EXPECT_EQ(actual, expected);
}

TEST(CafeCreator, CountersFillThemselvesAndDefaultsApply)
{
    TempCafe cafe;
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("INSERT INTO PC (PCNO) VALUES (?)"),
                             {QStringLiteral("PC01")}));
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("INSERT INTO PC (PCNO) VALUES (?)"),
                             {QStringLiteral("PC02")}));
    // Sorting by PCNO gives the rows in the order they were inserted, PC01 before PC02, which the
    // comparison of the two PCID values relies on.
    auto rows = runQuery(cafe.db(), QStringLiteral("SELECT PCID, START, MEMBERFLAG, ADVPAY "
                                                   "FROM PC ORDER BY PCNO"));
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->next());
    const qlonglong first = rows->value(0).toLongLong();
    // START has no default and stays NULL, while MEMBERFLAG and ADVPAY take their default of 0.
    EXPECT_TRUE(rows->value(1).isNull());
    EXPECT_EQ(rows->value(2).toDouble(), 0.0);
    EXPECT_EQ(rows->value(3).toDouble(), 0.0);
    ASSERT_TRUE(rows->next());
    // Only growth is asked for, not the values 1 and 2, so the test does not depend on where a
    // database starts counting.
    EXPECT_GT(rows->value(0).toLongLong(), first);

    // A cash record needs the moment the bill was saved.
    EXPECT_FALSE(runStatement(cafe.db(), QStringLiteral("INSERT INTO CASH (PCNO) VALUES (?)"),
                              {QStringLiteral("PC01")}));
}

TEST(CafeCreator, IndexesCashByStationAdministratorAndTime)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "reads SQLite's own catalogue and file";
    TempCafe cafe;
    // The join gives one row for each column of each index on CASH. Sorting and comparing by
    // column keeps the names of the indexes out of the test; an index over two columns would add
    // two rows and fail it.
    auto indexes = runQuery(cafe.db(),
                            QStringLiteral("SELECT il.name, ii.name FROM pragma_index_list('CASH') il "
                                           "JOIN pragma_index_info(il.name) ii ORDER BY ii.name"));
    ASSERT_TRUE(indexes);
    QStringList columns;
    while (indexes->next())
        columns << indexes->value(1).toString();
    EXPECT_EQ(columns, (QStringList{QStringLiteral("ADMIN"), QStringLiteral("PCNO"),
                                    QStringLiteral("START")}));
}

TEST(CafeCreator, WritesTimerIntervalPauseLockAndHashedAdminPassword)
{
    // Blanks stand around the password and inside it: the outer ones must be cut off, the inner
    // one kept.
    TempCafe cafe(QStringLiteral("  top secret  "));
    // ORDER BY fixes the sequence that the checks below walk through. A further default in INITVAR
    // needs its own check at its sorted place, because the last next() accepts no more rows.
    auto vars = runQuery(cafe.db(), QStringLiteral("SELECT ID, VAL FROM INITVAR ORDER BY ID"));
    ASSERT_TRUE(vars);
    ASSERT_TRUE(vars->next());
    EXPECT_EQ(vars->value(0).toString(), QStringLiteral("PAUSE_LOCKS_STATION"));
    EXPECT_EQ(vars->value(1).toString(), QStringLiteral("1"));
    ASSERT_TRUE(vars->next());
    EXPECT_EQ(vars->value(0).toString(), QStringLiteral("RATEPERHR"));
    EXPECT_EQ(vars->value(1).toString(), QStringLiteral("0"));
    ASSERT_TRUE(vars->next());
    EXPECT_EQ(vars->value(0).toString(), QStringLiteral("TIMERINTERVAL"));
    EXPECT_EQ(vars->value(1).toString(), QStringLiteral("20000"));
    EXPECT_FALSE(vars->next());

    auto users = runQuery(cafe.db(), QStringLiteral("SELECT USERNAME, PASSWORD FROM USERS"));
    ASSERT_TRUE(users);
    ASSERT_TRUE(users->next());
    EXPECT_EQ(users->value(0).toString(), QStringLiteral("admin"));
    const QString stored = users->value(1).toString();
    // The column holds a hash, so the text can only be checked through verifyPassword(). That the
    // untrimmed password fails shows that the blanks were removed before hashing, not during the
    // check.
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("top secret")));
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("  top secret  ")));
    EXPECT_FALSE(users->next());
}

// A new café charges its default rate from the first usage on: RATEPERHR is there, as typed.
TEST(CafeCreator, WritesTheDefaultRatePerHourAsTyped)
{
    // The rate is stored as text: "25.5" comes back unchanged, and only the blanks around " 20 "
    // are dropped.
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {{"0", "0"}, {"25.5", "25.5"}, {" 20 ", "20"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each pass needs its own folder, since an existing database makes the next creation fail.
        QTemporaryDir dir;
        const CreateResult created = createCafeDatabase(dir.path(), QStringLiteral("pw"),
                                                        QLatin1String(c.typed));
        ASSERT_TRUE(created.ok) << created.message.toStdString();
        EXPECT_EQ(firstValueIn(created.databasePath, QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = 'RATEPERHR'")),
                  QLatin1String(c.stored));
    }
}

TEST(CafeCreator, GeneratesAPasswordWhenNoneIsGiven)
{
    QTemporaryDir dir;
    // std::nullopt asks for a generated password. A blank string is something else and is refused,
    // see BlankAdminPassword below.
    const CreateResult created = createCafeDatabase(dir.path(), std::nullopt);
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    // Fatal, because the loop below would pass without a single check if the password were empty.
    ASSERT_EQ(created.generatedPassword.size(), GENERATED_PASSWORD_LENGTH);
    // 0 and O, and 1, l and I, are easily confused when a password is copied by hand.
    for (const QChar c : created.generatedPassword)
        EXPECT_FALSE(QStringLiteral("0O1lI").contains(c)) << created.generatedPassword.toStdString();

    // The database keeps only the hash, so the plain password handed back has to fit it, or nobody
    // could log in as the new administrator.
    EXPECT_TRUE(verifyPassword(firstValueIn(created.databasePath, QStringLiteral("SELECT PASSWORD FROM USERS")),
                               created.generatedPassword));
    EXPECT_NE(generatePassword(), generatePassword());
}

TEST(CafeCreator, DatabaseFileIsOwnerOnlyAndVarIniIsWrittenWhenMissing)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "reads SQLite's own catalogue and file";
    TempCafe cafe;
    EXPECT_EQ(cafe.databasePath(), QDir(cafe.folder()).filePath(QStringLiteral("kuv.db")));
    // The keyword struct is needed here because stat is also the name of the function called
    // below.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(cafe.databasePath()).constData(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission bits; 0600 lets the owner
    // read and write and gives group and others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Compared as a whole, so an extra line or a missing line end fails too.
    EXPECT_EQ(readFile(QDir(cafe.folder()).filePath(QStringLiteral("var.ini"))),
              QByteArray("DATABASENAME=kuv.db\n"));
}

TEST(CafeCreator, UsesTheDatabaseNameOfAnExistingVarIni)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("var.ini"));
    // The file has a section header, a key in lower case, blanks around the equals sign and CRLF
    // line ends. The name must be found in spite of all that, giving shop.db and not the default
    // kuv.db.
    const QByteArray content("[settings]\r\n  databasename = shop.db\r\nALLOWEDHOSTS=127.0.0.1\r\n");
    writeFile(ini, content);
    const CreateResult created = createCafeDatabase(dir.path(), QStringLiteral("pw"));
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    EXPECT_EQ(created.databasePath, dir.filePath(QStringLiteral("shop.db")));
    EXPECT_TRUE(QFileInfo::exists(created.databasePath));
    // A var.ini that is there already is only read: its bytes, line ends included, must come back
    // unchanged.
    EXPECT_EQ(readFile(ini), content);
}

TEST(CafeCreator, MakesTheProgramFolderWhenItDoesNotExist)
{
    QTemporaryDir dir;
    // Two levels are missing, "new" and "cafe" below it, so making just the last one would not do.
    const QString folder = dir.filePath(QStringLiteral("new/cafe"));
    const CreateResult created = createCafeDatabase(folder, QStringLiteral("pw"));
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("var.ini"))));
    // The check for kuv.db holds for SQLite only; var.ini is expected with either kind of
    // database.
    if (!TempCafe::onPostgres())
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("kuv.db"))));
}

struct RefusedCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    const char *varIni;        // nullptr: no var.ini
    const char *existingFile;  // a file already in the folder, or nullptr
    const char *adminPassword; // nullptr: generate
    const char *messagePart;
    // A valid rate by default, so that a case which doesn't set one is refused for its own reason.
    const char *ratePerHour = "0";
};

class CafeCreatorRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

// Prepares the folder, notes its files, calls the creator and compares. A new refusal needs only a
// new row in the list below, not a new test.
TEST_P(CafeCreatorRefuses, LeavesTheFolderAsItWas)
{
    const RefusedCase c = GetParam();
    QTemporaryDir dir;
    if (c.varIni)
        writeFile(dir.filePath(QStringLiteral("var.ini")), c.varIni);
    const QByteArray oldContent("not a database, keep me");
    if (c.existingFile)
        writeFile(dir.filePath(QLatin1String(c.existingFile)), oldContent);
    // Taken after the prepared files are written and before the call, so any file the creator adds
    // or removes shows as a difference.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    // A null adminPassword has to become std::nullopt and not an empty string, which would be
    // refused for being blank.
    const CreateResult created = createCafeDatabase(
        dir.path(), c.adminPassword ? std::optional<QString>(QLatin1String(c.adminPassword))
                                    : std::nullopt,
        QLatin1String(c.ratePerHour));
    EXPECT_FALSE(created.ok);
    EXPECT_TRUE(created.message.contains(QLatin1String(c.messagePart)))
        << created.message.toStdString();
    // No password may be handed out for a café that was not created, even in
    // ExistingDatabaseNoVarIniYet, where one would have been generated.
    EXPECT_TRUE(created.generatedPassword.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    if (c.existingFile) {
        // The list of names would not show a file that was overwritten in place, so the content is
        // compared as well.
        EXPECT_EQ(readFile(dir.filePath(QLatin1String(c.existingFile))), oldContent);
    }
    if (c.varIni) {
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("var.ini"))), QByteArray(c.varIni));
    }
}

// In ExistingDatabaseNoVarIniYet the default name kuv.db is already taken, so the refusal must
// leave var.ini unwritten too. The three bad rates share one message: "-5" is below zero, "20/h"
// is not a number, and "40000" is a number but too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, CafeCreatorRefuses,
    ::testing::Values(
        RefusedCase{"ExistingDatabase", "DATABASENAME=kuv.db\n", "kuv.db", "pw", "already exists"},
        RefusedCase{"ExistingDatabaseNoVarIniYet", nullptr, "kuv.db", nullptr, "already exists"},
        RefusedCase{"NoDatabaseName", "ALLOWEDHOSTS=127.0.0.1\n", nullptr, "pw",
                    "Database name not defined in VAR.INI!"},
        RefusedCase{"BlankDatabaseName", "DATABASENAME=   \n", nullptr, "pw",
                    "Database name not defined in VAR.INI!"},
        RefusedCase{"BlankAdminPassword", "DATABASENAME=kuv.db\n", nullptr, "   ",
                    "admin password must not be empty"},
        RefusedCase{"NegativeRate", nullptr, nullptr, "pw", "rate per hour must be a number", "-5"},
        RefusedCase{"RateNotANumber", nullptr, nullptr, "pw", "rate per hour must be a number", "20/h"},
        RefusedCase{"RateBeyondTheLimit", nullptr, nullptr, "pw", "rate per hour must be a number",
                    "40000"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(CafeCreator, DatabaseThatCannotBeSetUpIsRemoved)
{
    // A folder where SQLite's write-ahead log must go: the new file cannot be set up.
    QTemporaryDir dir;
    // Unlike the refusals above, this failure comes during the setup itself. SQLite puts its log
    // at the database name plus "-wal" and cannot open a folder as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kuv.db-wal")));
    const CreateResult created = createCafeDatabase(dir.path(), QStringLiteral("pw"));
    EXPECT_FALSE(created.ok);
    EXPECT_FALSE(created.message.isEmpty());
    // Neither a half-made database nor a var.ini may stay behind. A leftover kuv.db would make the
    // next try fail with "already exists".
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("kuv.db"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("var.ini"))));
}

} // namespace
