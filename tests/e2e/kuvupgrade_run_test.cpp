// "kuvupgrade --run" started as a process on café databases that older releases left: the
// layout it reaches, the rows it fills and keeps, its backup copy, a second run, failing
// steps, databases it cannot open and a second running copy.

#include "common/singleinstance.h"
#include "server/core/db/sqldialect.h"
#include "support/databasedump.h"
#include "support/oldcafe.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kuv;
using namespace kuvupgrade;

namespace {

// Starts the upgrade program on small databases filled here and compares rows, layouts and whole
// dumps from before and after. Cafe builds a database in one of three layouts, runUpgrade runs the
// program on its folder and returns the exit code with both output streams, and the tests read the
// result through their own connection. One suite repeats its tests for the three layouts; two
// others go through a table of failing steps and a table of unusable databases. STATIONS,
// USAGE_MEMBERS and CHARGES serve both as input and as expectation, so changing a row changes what
// is demanded.
const QString KUVUPGRADE = QStringLiteral("upgrade/kuvupgrade");
const QString DONE = QStringLiteral("KUV DATABASE Upgrade DONE");
const QString LEFT_AS_IT_WAS = QStringLiteral("The database was left as it was.");
// The step test counts from 1 to this number, so it has to grow with the program's steps or the
// new ones go unchecked.
constexpr int LAST_STEP = 41;
constexpr int RUN_TIMEOUT_MS = 60000;

struct UpgradeRun {
    int exitCode = -1;
    QString out;
    QString err;
};

UpgradeRun runUpgrade(const QString &folder, const QString &developmentFolder = QString())
{
    QProcessEnvironment env;
    // Set on every run, and empty unless a test names a folder, so that a value in the tester's
    // own environment does not decide which database is found.
    env.insert(QStringLiteral("KUV_DEV_HOME"), developmentFolder);
    ProgramProcess program(KUVUPGRADE, {QStringLiteral("--run"), QStringLiteral("--home"), folder},
                           env);
    UpgradeRun run;
    // The output is read after the exit has been waited for, so it holds the closing message too.
    run.exitCode = program.waitForExit(RUN_TIMEOUT_MS);
    run.out = program.standardOutput();
    run.err = program.standardError();
    return run;
}

// Sorted by name; empty when the folder holds no backup.
QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("kuv.db.bak-*")}, QDir::Files, QDir::Name);
}

// A list as one text, so a failed comparison shows it.
std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

// The layout of a database that "kuvupgrade --create" makes now.
QMap<QString, QStringList> currentLayout()
{
    // The temporary café is gone after the return, so callers get the layout by value: table names
    // with their descriptions.
    TempCafe fresh;
    return databaseLayout(fresh.db());
}

// The starting points of an upgrade. Current is not one of OldCafe's layouts; it stands for a new
// database, on which the upgrade must also succeed.
enum class Layout { Oldest, HalfWay, Current };

// A usage record's member and the flag that the upgrade computes from it.
struct UsageMember {
    // A variant, because SQL NULL and an empty text are separate cases here.
    QVariant member;
    int memberFlag;
};

// Just the exact word Anonymous, with spaces around it ignored, counts as no member: '  Anonymous
// ' gives 0, while 'anonymous', an empty text and NULL give 1.
const QList<UsageMember> USAGE_MEMBERS = {
    {QStringLiteral("Anonymous"), 0}, {QStringLiteral("  Anonymous "), 0},
    {QStringLiteral("anonymous"), 1}, {QStringLiteral("jdoe"), 1},
    {QStringLiteral(""), 1},          {QVariant(QMetaType(QMetaType::QString)), 1},
};

// A station row; the flag and advance payment are written only where the layout has them.
struct Station {
    const char *pcno;
    // A null pointer is stored as SQL NULL and means that no usage is running.
    const char *start;
    double setMin;
    const char *member;
    QVariant memberFlag;
    QVariant advancePayment;
};

// A typed null, bound as SQL NULL and not as 0, so the tests can tell a value never set from a
// stored zero.
const QVariant NO_VALUE = QVariant(QMetaType(QMetaType::Double));

// The order counts: the upgrade is expected to hand out the keys 1, 2 and 3 in the order in which
// these rows are inserted.
const QList<Station> STATIONS = {
    {"PC1", "2024-05-01 10:00:00", 999999, "jdoe", 1, 50.0}, // a member's running usage
    {"PC2", "2024-05-01 10:30:00", 60, "Anonymous", 0, 20.5}, // a walk-in's, paid ahead
    {"PC3", nullptr, 0, "", NO_VALUE, NO_VALUE}, // idle, values never set
};

// Inserted in this order and expected under the keys 1 and 2 afterwards.
const QList<const char *> CHARGES = {"Printing", "Scanning"};

// A café database of the given layout with stations, usage records, the tick interval
// (except in the oldest layout) and the price-list row (where OTHERSDESC exists).
class Cafe {
public:
    explicit Cafe(Layout layout)
        : m_layout(layout)
    {
        // Exactly one of m_current and m_old is set, and folder() and db() choose by m_current.
        // This has to happen before fill(), which already uses db().
        if (layout == Layout::Current)
            m_current = std::make_unique<TempCafe>();
        else
            m_old = std::make_unique<OldCafe>(layout == Layout::Oldest ? OldCafe::Layout::Oldest
                                                                       : OldCafe::Layout::HalfWay);
        fill();
    }

    QString folder() const { return m_current ? m_current->folder() : m_old->folder(); }
    QSqlDatabase db() const { return m_current ? m_current->db() : m_old->db(); }
    Layout layout() const { return m_layout; }
    // Also decides whether fill() writes a tick interval and a price-list row, and so which values
    // the tests expect after the upgrade.
    bool hasFlags() const { return m_layout != Layout::Oldest; }

    // A failed statement marks the test as failed but does not stop it, and the message shows the
    // SQL beside the error.
    void run(const QString &sql, const QVariantList &values = {}) const
    {
        QString error;
        if (!succeeded(runStatement(db(), sql, values), &error))
            ADD_FAILURE() << sql.toStdString() << ": " << error.toStdString();
    }

private:
    void fill() const
    {
        for (const Station &station : STATIONS) {
            const QVariant start = station.start ? QVariant(QLatin1String(station.start))
                                                 : QVariant(QMetaType(QMetaType::QString));
            // These four values match the placeholders both INSERT statements share; the flag and
            // the payment are appended for the longer one, so their columns must stay last.
            const QVariantList values{QLatin1String(station.pcno), start, station.setMin,
                                      QLatin1String(station.member)};
            if (hasFlags())
                run(QStringLiteral(
                        "INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, "
                        "MEMBERFLAG, ADVPAY) VALUES (?, '127.0.0.9', ?, ?, 0, 0, ?, ?, ?)"),
                    values + QVariantList{station.memberFlag, station.advancePayment});
            else
                run(QStringLiteral("INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER) "
                                   "VALUES (?, '127.0.0.9', ?, ?, 0, 0, ?)"),
                    values);
        }
        for (const UsageMember &usage : USAGE_MEMBERS) {
            // A stored flag that contradicts MEMBER shows that the flag is computed again.
            if (hasFlags())
                run(QStringLiteral(
                        "INSERT INTO ACCOUNTING (PCNO, MEMBER, MEMBERFLAG) VALUES ('PC1', ?, ?)"),
                    {usage.member, 1 - usage.memberFlag});
            else
                run(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, MEMBER) VALUES ('PC1', ?)"),
                    {usage.member});
        }
        for (const char *charge : CHARGES)
            run(QStringLiteral(
                    "INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, AMOUNT, PAID) "
                    "VALUES ('PC2', 'admin', 'Anonymous', ?, 5, 0)"),
                {QLatin1String(charge)});
        // A new database may bring its own interval. Removing it first leaves the row inserted
        // below as the one the upgrade finds.
        if (m_layout == Layout::Current)
            run(QStringLiteral("DELETE FROM INITVAR WHERE ID = 'TIMERINTERVAL'"));
        if (hasFlags()) {
            // This 15000 and the price of 3 below differ from the 20000 and 0 that the upgrade
            // adds by itself, so a kept value can be told from an overwritten one.
            run(QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES ('TIMERINTERVAL', '15000')"));
            run(QStringLiteral(
                "INSERT INTO OTHERSDESC (DESCRIPT, UNITPRICE) VALUES ('Dot Matrix Printing', 3)"));
        }
    }

    Layout m_layout;
    std::unique_ptr<TempCafe> m_current;
    std::unique_ptr<OldCafe> m_old;
};

class UpgradeRunOnLayout : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        // Stops with a clear cause when the program has not been built, before a café is set up.
        ASSERT_TRUE(QFileInfo(builtProgram(KUVUPGRADE)).isExecutable());
        m_cafe = std::make_unique<Cafe>(GetParam());
    }

    // A wrong exit code is recorded without ending the test, so the checks that follow still show
    // what state the database reached.
    UpgradeRun upgradeOnce()
    {
        const UpgradeRun run = runUpgrade(m_cafe->folder());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run;
    }

    std::unique_ptr<Cafe> m_cafe;
};

TEST_P(UpgradeRunOnLayout, PrintsEveryStepInOrderAndEndsWithTheDoneMessage)
{
    const UpgradeRun run = upgradeOnce();
    qsizetype previous = -1;
    for (int step = 1; step <= LAST_STEP; ++step) {
        // The newline ties the match to the start of a line, and the space after the number keeps
        // step 1 from matching step 10. A missing step gives -1, which is never greater than the
        // previous position, so gaps and wrong order both fail.
        const qsizetype at = run.out.indexOf(QStringLiteral("\nStep %1 ").arg(step));
        EXPECT_GT(at, previous) << "step " << step << " in:\n" << run.out.toStdString();
        previous = at;
    }
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("\n") + DONE + QLatin1Char('\n')))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_P(UpgradeRunOnLayout, ReachesTheLayoutOfANewDatabase)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "compares SQLite layouts and dumps";
    upgradeOnce();
    const QMap<QString, QStringList> expected = currentLayout();
    const QMap<QString, QStringList> upgraded = databaseLayout(m_cafe->db());
    // The table names are compared first because the loop below goes through the expected tables
    // and would not notice an extra one.
    EXPECT_EQ(lines(upgraded.keys()), lines(expected.keys()));
    for (auto table = expected.cbegin(); table != expected.cend(); ++table)
        EXPECT_EQ(lines(upgraded.value(table.key())), lines(table.value()))
            << table.key().toStdString();
}

TEST_P(UpgradeRunOnLayout, UsageRecordFlagsComeFromMember)
{
    upgradeOnce();
    // Ordering by ID returns the records as they were inserted, so a position here is the same
    // position in USAGE_MEMBERS.
    const QStringList flags
        = queryTexts(m_cafe->db(), QStringLiteral("SELECT MEMBERFLAG FROM ACCOUNTING ORDER BY ID"));
    // Fatal, because the loop uses the same index in both lists.
    ASSERT_EQ(flags.size(), USAGE_MEMBERS.size());
    for (qsizetype i = 0; i < flags.size(); ++i)
        EXPECT_EQ(flags[i].toDouble(), USAGE_MEMBERS[i].memberFlag)
            << "MEMBER '" << USAGE_MEMBERS[i].member.toString().toStdString() << "'";
}

TEST_P(UpgradeRunOnLayout, StationsKeepTheirUsageAndGetAKey)
{
    upgradeOnce();
    const QList<QSqlRecord> rows = queryRecords(
        m_cafe->db(),
        QStringLiteral("SELECT PCID, PCNO, START, MEMBERFLAG, ADVPAY FROM PC ORDER BY PCID"));
    ASSERT_EQ(rows.size(), STATIONS.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Station &station = STATIONS[i];
        const QSqlRecord &row = rows[i];
        SCOPED_TRACE(station.pcno);
        // Keys start at 1 and follow the insertion order, so the first row, PC1, must have key 1.
        EXPECT_EQ(row.value(0).toInt(), i + 1);
        EXPECT_EQ(row.value(1).toString(), QLatin1String(station.pcno));
        EXPECT_EQ(row.value(2).isNull(), station.start == nullptr);
        // A flag or payment that was set survives; what was never set becomes 0.
        const bool kept = m_cafe->hasFlags() && !station.memberFlag.isNull();
        // NULL would also convert to 0 in the comparisons below, so it is ruled out first.
        EXPECT_FALSE(row.value(3).isNull());
        EXPECT_FALSE(row.value(4).isNull());
        // On the half-way layout PC1 keeps flag 1 and payment 50, while PC3, never set, gets 0 for
        // both. On the oldest layout the columns did not exist, so all three stations get 0.
        EXPECT_EQ(row.value(3).toDouble(), kept ? station.memberFlag.toDouble() : 0.0);
        EXPECT_EQ(row.value(4).toDouble(), kept ? station.advancePayment.toDouble() : 0.0);
    }
}

TEST_P(UpgradeRunOnLayout, ChargesKeepTheirValuesAndGetAKey)
{
    upgradeOnce();
    const QList<QSqlRecord> rows = queryRecords(
        m_cafe->db(),
        QStringLiteral(
            "SELECT BILLOTHERSID, DESCRIPT, AMOUNT FROM BILLOTHERS ORDER BY BILLOTHERSID"));
    ASSERT_EQ(rows.size(), CHARGES.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].value(0).toInt(), i + 1);
        EXPECT_EQ(rows[i].value(1).toString(), QLatin1String(CHARGES[i]));
        EXPECT_EQ(rows[i].value(2).toDouble(), 5.0);
    }
}

TEST_P(UpgradeRunOnLayout, TickIntervalIsAddedOnceAndAnExistingOneKept)
{
    upgradeOnce();
    const QStringList values = queryTexts(
        m_cafe->db(), QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = 'TIMERINTERVAL'"));
    // Comparing the whole list checks the value and also that there is a single row.
    EXPECT_EQ(values,
              QStringList{m_cafe->hasFlags() ? QStringLiteral("15000") : QStringLiteral("20000")});
}

TEST_P(UpgradeRunOnLayout, PriceListHoldsDotMatrixPrintingOnce)
{
    upgradeOnce();
    // The second run would expose a step that adds the row without looking for an existing one.
    upgradeOnce();
    const QStringList prices = queryTexts(
        m_cafe->db(),
        QStringLiteral("SELECT UNITPRICE FROM OTHERSDESC WHERE DESCRIPT = 'Dot Matrix Printing'"));
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(prices.first().toDouble(), m_cafe->hasFlags() ? 3.0 : 0.0);
}

TEST_P(UpgradeRunOnLayout, BackupCopyHoldsTheDatabaseAsItWas)
{
    if (TempCafe::onPostgres() && GetParam() == Layout::Current)
        GTEST_SKIP() << "reads SQLite's own catalogue";
    // Taken before the upgrade, since the backup must equal the database as the program found it.
    const QStringList before = databaseDump(m_cafe->db());
    upgradeOnce();
    const QStringList backups = backupsIn(m_cafe->folder());
    ASSERT_EQ(backups.size(), 1);
    const QString path = QDir(m_cafe->folder()).filePath(backups.first());
    // The copy holds the café's whole data, so neither the group nor others may read or write it.
    EXPECT_EQ(QFileInfo(path).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              0);
    const QString connection = QStringLiteral("backup-check");
    {
        // The inner block ends the life of the database handle before closeDatabase is called: Qt
        // expects no handle to be in use when a connection is removed.
        QString error;
        const QSqlDatabase backup = openSqliteDatabase(connection, path, &error);
        ASSERT_TRUE(backup.isValid()) << error.toStdString();
        EXPECT_EQ(lines(databaseDump(backup)), lines(before));
    }
    closeDatabase(connection);
}

TEST_P(UpgradeRunOnLayout, SecondRunChangesNothing)
{
    if (TempCafe::onPostgres() && GetParam() == Layout::Current)
        GTEST_SKIP() << "reads SQLite's own catalogue";
    upgradeOnce();
    const QStringList afterFirst = databaseDump(m_cafe->db());
    const UpgradeRun second = upgradeOnce();
    EXPECT_TRUE(second.out.endsWith(DONE + QLatin1Char('\n'))) << second.out.toStdString();
    EXPECT_EQ(lines(databaseDump(m_cafe->db())), lines(afterFirst));
    // Each run leaves a backup of its own, even when it has nothing to change, and the second must
    // not replace the first.
    EXPECT_EQ(backupsIn(m_cafe->folder()).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UpgradeRunOnLayout,
                         ::testing::Values(Layout::Oldest, Layout::HalfWay, Layout::Current),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                             // Leaving out a default lets the compiler warn about a layout added
                             // later; Current falls out of the switch to the final return, which
                             // also gives the function a value on every path.
                             switch (info.param) {
                             case Layout::Oldest:
                                 return "Oldest";
                             case Layout::HalfWay:
                                 return "HalfWay";
                             case Layout::Current:
                                 break;
                             }
                             return "Current";
                         });

// Something in the database that makes one step fail.
struct FailingStep {
    // Becomes part of the test's name, so it may hold letters and digits but no spaces.
    const char *name;
    QStringList setup;
    QString step; // how the message names the step
    QString reason; // part of why it failed
};

// Triggers that abort, a view where a table is altered, and a name already taken make chosen steps
// fail. The texts contain step numbers, so renumbering the steps means changing them here as well.
const QList<FailingStep> FAILING_STEPS = {
    {"UsageRecordsReadOnly",
     {QStringLiteral("CREATE TRIGGER NO_USAGE_CHANGE BEFORE UPDATE ON ACCOUNTING BEGIN "
                     "SELECT RAISE(ABORT, 'usage records are read-only'); END")},
     QStringLiteral("Step 5 (ACCOUNTING.MEMBERFLAG from MEMBER) failed"),
     QStringLiteral("usage records are read-only")},
    {"SettingsReadOnly",
     {QStringLiteral("CREATE TRIGGER NO_NEW_SETTING BEFORE INSERT ON INITVAR BEGIN "
                     "SELECT RAISE(ABORT, 'settings are read-only'); END")},
     QStringLiteral("Step 9 (INITVAR TIMERINTERVAL) failed"),
     QStringLiteral("settings are read-only")},
    {"OtherChargesAreAView",
     {QStringLiteral("DROP TABLE BILLOTHERS"),
      QStringLiteral("CREATE VIEW BILLOTHERS AS SELECT PCNO FROM PC")},
     QStringLiteral("Step 3 (ALTER TABLE BILLOTHERS ADD COLUMN START) failed"),
     QStringLiteral("view")},
    {"StationTableCannotBeRebuilt",
     {QStringLiteral("CREATE VIEW PC_UPGRADE_NEW AS SELECT 1")},
     QStringLiteral("Step 25 (PC key PCID) failed"),
     QStringLiteral("PC_UPGRADE_NEW")},
};

class UpgradeRunWithFailingStep : public ::testing::TestWithParam<FailingStep> { };

TEST_P(UpgradeRunWithFailingStep, NamesTheStepAndLeavesTheDatabaseAsItWas)
{
    // The oldest layout still lacks what these steps add, so they have real work to do and run
    // into the obstacle.
    const Cafe cafe(Layout::Oldest);
    // The obstacles come after Cafe has filled its tables; with BILLOTHERS already a view, its
    // rows could not have been inserted.
    for (const QString &statement : GetParam().setup)
        cafe.run(statement);
    const QStringList before = databaseDump(cafe.db());

    const UpgradeRun run = runUpgrade(cafe.folder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(GetParam().step)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().reason)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(LEFT_AS_IT_WAS)) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(DONE)) << run.out.toStdString();
    // Steps before the failing one had already run, 24 of them in the case of step 25, so an equal
    // dump shows that their changes were undone too.
    EXPECT_EQ(lines(databaseDump(cafe.db())), lines(before));
}

INSTANTIATE_TEST_SUITE_P(Steps, UpgradeRunWithFailingStep, ::testing::ValuesIn(FAILING_STEPS),
                         [](const ::testing::TestParamInfo<FailingStep> &info) {
                             return info.param.name;
                         });

// A program folder whose database cannot be upgraded at all.
struct UnusableDatabase {
    const char *name;
    QByteArray varIni;
    QByteArray databaseContent; // written to kuv.db unless empty
    QString message;
};

// The three fail at different points: a file that is not SQLite, a named file that is absent, and
// settings that name no database. The middle one writes no kuv.db, as its settings ask for another
// file.
const QList<UnusableDatabase> UNUSABLE_DATABASES = {
    {"NotADatabase", "DATABASENAME=kuv.db\n", QByteArray(4096, 'x'),
     QStringLiteral("file is not a database")},
    {"MissingFile", "DATABASENAME=absent.db\n", QByteArray(),
     QStringLiteral("Database absent.db does not exist! ")},
    {"NoDatabaseName", "ALLOWEDHOSTS=127.0.0.1\n", QByteArray(),
     QStringLiteral("Database name not defined in VAR.INI! ")},
};

class UpgradeRunOnUnusableDatabase : public ::testing::TestWithParam<UnusableDatabase> { };

TEST_P(UpgradeRunOnUnusableDatabase, SaysWhyAndEndsWithAFailureStatus)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("var.ini")), GetParam().varIni);
    const QString database = folder.filePath(QStringLiteral("kuv.db"));
    if (!GetParam().databaseContent.isEmpty())
        writeFile(database, GetParam().databaseContent);

    const UpgradeRun run = runUpgrade(folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(GetParam().message)) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(DONE)) << run.out.toStdString();
    // A run that could not open its database must not leave a backup behind.
    EXPECT_TRUE(backupsIn(folder.path()).isEmpty());
    if (!GetParam().databaseContent.isEmpty()) {
        // The unreadable file must stay byte for byte as it was.
        EXPECT_EQ(readFile(database), GetParam().databaseContent);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, UpgradeRunOnUnusableDatabase,
                         ::testing::ValuesIn(UNUSABLE_DATABASES),
                         [](const ::testing::TestParamInfo<UnusableDatabase> &info) {
                             return info.param.name;
                         });

TEST(UpgradeRun, SecondCopyForTheSameFolderEndsAtOnce)
{
    const Cafe cafe(Layout::Oldest);
    const QStringList before = databaseDump(cafe.db());
    // The test itself holds the lock for this folder and program name, which makes the started
    // program the second copy. It must stay alive until the run has ended.
    SingleInstance running(cafe.folder(), QStringLiteral("kuvupgrade"));
    ASSERT_TRUE(running.acquire());

    const UpgradeRun run = runUpgrade(cafe.folder());
    // A status of its own, apart from the 1 of a failed upgrade. Empty output and no backup show
    // that the program ended before any step.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("already running"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(lines(databaseDump(cafe.db())), lines(before));
    EXPECT_TRUE(backupsIn(cafe.folder()).isEmpty());
}

TEST(UpgradeRun, RunningServerOfTheFolderDoesNotCountAsASecondCopy)
{
    const Cafe cafe(Layout::Oldest);
    // Taken without the upgrade's name, so it is a separate lock although the folder is the same;
    // it is held throughout the run.
    SingleInstance server(cafe.folder());
    ASSERT_TRUE(server.acquire());
    EXPECT_EQ(runUpgrade(cafe.folder()).exitCode, 0);
}

TEST(UpgradeRun, DatabaseFromTheDevelopmentFolderWhenNoneIsBesideTheProgram)
{
    const Cafe cafe(Layout::Oldest);
    QTemporaryDir programFolder;
    // The settings name kuv.db but the folder holds none, which makes the program turn to the
    // development folder given in the next call.
    writeFile(programFolder.filePath(QStringLiteral("var.ini")), "DATABASENAME=kuv.db\n");

    const UpgradeRun run = runUpgrade(programFolder.path(), cafe.folder());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("Warning database path is from development source")))
        << run.err.toStdString();
    // The program has to say which file it worked on, since it is not the one beside its settings.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Database: ")
                                 + QDir(cafe.folder()).filePath(QStringLiteral("kuv.db"))))
        << run.out.toStdString();
    // The new key column shows that the upgrade really reached the development database; the
    // backup is expected beside that database too.
    EXPECT_TRUE(columnExists(cafe.db(), QStringLiteral("PC"), QStringLiteral("PCID")));
    EXPECT_EQ(backupsIn(cafe.folder()).size(), 1);
}

} // namespace
