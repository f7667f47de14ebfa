// The upgrade of one database in process: its backup copy, a step that is skipped, and the
// rebuild that gives an old table its key.

#include "support/manualclock.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "upgrade/cafeupgrade.h"
#include "upgrade/upgradebackup.h"

#include "support/databasedump.h"
#include "support/oldcafe.h"
#include "support/tempcafe.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kuv;
using namespace kuvupgrade;

namespace {

// A fixed moment, so the names of the backups are known beforehand: 2024-01-02 03:04:05 becomes
// 20240102-030405.
const QDateTime UPGRADE_TIME(QDate(2024, 1, 2), QTime(3, 4, 5));

// True only if the file exists and neither group nor others may read or write it, so a backup that
// was never made does not pass as private.
bool ownerOnly(const QString &path)
{
    const QFile::Permissions others
        = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    return QFileInfo::exists(path) && (QFileInfo(path).permissions() & others) == 0;
}

// Runs the whole upgrade on the file, collecting what it reports.
UpgradeResult upgrade(const QString &databasePath, const Clock &clock,
                      QStringList *report = nullptr)
{
    CafeUpgrade session(clock);
    QString error;
    if (!session.open(databasePath, &error)) {
        // ADD_FAILURE() is used because the function returns a value, which rules out ASSERT_*.
        // The caller gets a default result and goes on.
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    // The callback holds a copy of the pointer; with no list given, the lines are dropped.
    return session.run([report](const QString &line) {
        if (report)
            report->append(line);
    });
}

TEST(CafeUpgradeBackup, CopiesTakenInTheSameSecondGetTheirOwnNames)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "copies a SQLite file";
    const TempCafe cafe;
    const ManualClock clock(UPGRADE_TIME);
    const QString base = cafe.databasePath() + QStringLiteral(".bak-20240102-030405");
    EXPECT_EQ(backupBaseName(cafe.databasePath(), UPGRADE_TIME), base);

    // The clock stands still, so the three runs want the same name: the first gets it as it is,
    // the next ones get -1 and -2. The database is up to date from the start, yet each run must
    // still leave a backup.
    const QStringList expected{base, base + QStringLiteral("-1"), base + QStringLiteral("-2")};
    for (const QString &path : expected) {
        const UpgradeResult result = upgrade(cafe.databasePath(), clock);
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(result.backupPath, path);
        EXPECT_TRUE(ownerOnly(path)) << path.toStdString();
    }
}

TEST(CafeUpgradeBackup, CopyHoldsRowsStillInTheWriteAheadLog)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "copies a SQLite file";
    const TempCafe cafe;
    // The fixture's connection stays open, so its write stays in the log beside the file.
    ASSERT_TRUE(runStatement(cafe.db(),
                             QStringLiteral("INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"),
                             {QStringLiteral("late-user"), QStringLiteral("x")}));
    // Guards the premise: with an empty log the row would already be in the main file and the test
    // would prove nothing.
    ASSERT_TRUE(QFileInfo(cafe.databasePath() + QStringLiteral("-wal")).size() > 0);
    const ManualClock clock(UPGRADE_TIME);
    const UpgradeResult result = upgrade(cafe.databasePath(), clock);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    const QString connection = QStringLiteral("backup-reader");
    {
        // The handle must be gone before closeDatabase() gets its connection, hence the inner
        // block.
        QString error;
        const QSqlDatabase backup = openSqliteDatabase(connection, result.backupPath, &error);
        ASSERT_TRUE(backup.isValid()) << error.toStdString();
        // A plain copy of the main file alone would lack this row, as it was still in the log.
        EXPECT_EQ(
            queryTexts(backup,
                       QStringLiteral("SELECT USERNAME FROM USERS WHERE USERNAME = 'late-user'")),
            QStringList{QStringLiteral("late-user")});
    }
    closeDatabase(connection);
}

TEST(CafeUpgradeSteps, FailingStatementIsSkippedAndTheRestRuns)
{
    const OldCafe cafe(OldCafe::Layout::Oldest);
    // The view takes the name RATES, so the step that creates the table of that name must fail.
    cafe.run(QStringLiteral("CREATE VIEW RATES AS SELECT 1 AS RATE"));
    const ManualClock clock(UPGRADE_TIME);
    QStringList report;
    const UpgradeResult result = upgrade(cafe.databasePath(), clock, &report);

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, QStringLiteral("KUV DATABASE Upgrade DONE"));
    const QString skipped = QStringLiteral("Step 23 CREATE TABLE RATES: skipped (");
    // The two counts belong together: this step was skipped once, and no other step was skipped.
    EXPECT_EQ(report.filter(skipped).size(), 1) << report.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(report.filter(QStringLiteral("skipped")).size(), 1);
    EXPECT_EQ(queryTexts(cafe.db(),
                         QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'RATES'")),
              QStringList{QStringLiteral("view")});
    // Columns added by other steps must be there in spite of the failure.
    EXPECT_TRUE(
        columnExists(cafe.db(), QStringLiteral("ACCOUNTING"), QStringLiteral("RATEPERHOUR")));
    EXPECT_TRUE(columnExists(cafe.db(), QStringLiteral("PC"), QStringLiteral("PCID")));
}

TEST(CafeUpgradeSteps, KeyRebuildKeepsUnknownColumnsIndexesAndTriggers)
{
    const OldCafe cafe(OldCafe::Layout::Oldest);
    // The upgrade knows nothing of NOTE, so a rebuild that copied a fixed list of columns would
    // lose it.
    cafe.run(QStringLiteral("ALTER TABLE PC ADD COLUMN NOTE TEXT NOT NULL DEFAULT 'none'"));
    cafe.run(QStringLiteral("CREATE INDEX PC_BY_IP ON PC (IP)"));
    // The trigger is also a trap for the copying: if it fired while rows were put into the rebuilt
    // table, every NOTE would turn to 'new'. That is why PC-B gets a different text below.
    cafe.run(QStringLiteral("CREATE TRIGGER PC_MARK_NEW AFTER INSERT ON PC BEGIN "
                            "UPDATE PC SET NOTE = 'new' WHERE rowid = NEW.rowid; END"));
    for (const char *station : {"PC-A", "PC-B"})
        cafe.run(QStringLiteral("INSERT INTO PC (PCNO, IP, MEMBER) VALUES (?, 'N/A', '')"),
                 {QLatin1String(station)});
    cafe.run(QStringLiteral("UPDATE PC SET NOTE = 'window seat' WHERE PCNO = 'PC-B'"));

    const ManualClock clock(UPGRADE_TIME);
    const UpgradeResult result = upgrade(cafe.databasePath(), clock);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    // Each value is printed with its type, so PCID must be a real integer and not text. PC-A was
    // inserted first and gets 1, PC-B gets 2 and keeps 'window seat'.
    EXPECT_EQ(queryRows(cafe.db(), QStringLiteral("SELECT PCID, PCNO, NOTE FROM PC ORDER BY PCID")),
              (QStringList{QStringLiteral("qlonglong:1|QString:PC-A|QString:new"),
                           QStringLiteral("qlonglong:2|QString:PC-B|QString:window seat")}));
    // SQLite drops a table's indexes and triggers along with the table, so both have to be made
    // again after a rebuild.
    EXPECT_EQ(queryTexts(cafe.db(),
                         QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = 'PC' "
                                        "AND type IN ('index', 'trigger') ORDER BY name")),
              (QStringList{QStringLiteral("PC_BY_IP"), QStringLiteral("PC_MARK_NEW")}));
    // One insert tests both at work: the key goes on at 3 and the trigger sets NOTE, which
    // together read "3new".
    cafe.run(QStringLiteral("INSERT INTO PC (PCNO, IP, MEMBER) VALUES ('PC-C', 'N/A', '')"));
    EXPECT_EQ(
        queryTexts(cafe.db(), QStringLiteral("SELECT PCID || NOTE FROM PC WHERE PCNO = 'PC-C'")),
        QStringList{QStringLiteral("3new")});
}

// A café upgraded from before keeps its bookkeeping pause: only a new café's Pause locks
// the station.
TEST(CafeUpgradeSteps, AnUpgradedCafeGetsNoPauseThatLocks)
{
    const OldCafe cafe(OldCafe::Layout::Oldest);
    const ManualClock clock(UPGRADE_TIME);
    const UpgradeResult result = upgrade(cafe.databasePath(), clock);

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // Neither PAUSE_LOCKS_STATION nor RATEPERHR, which a newly created café has, may be added by
    // the upgrade.
    EXPECT_EQ(queryTexts(cafe.db(), QStringLiteral("SELECT ID FROM INITVAR ORDER BY ID")),
              QStringList{QStringLiteral("TIMERINTERVAL")});
}

TEST(CafeUpgradeSteps, MissingIndexesAreAddedOnceAndASecondRunHasNothingToDo)
{
    // TempCafe has the current layout, so the three indexes dropped here are the only ones step 33
    // can find missing.
    const TempCafe cafe;
    for (const char *index : {"ACCOUNTING_PCNO_PAID", "ACCOUNTING_START", "BILLOTHERS_START"})
        ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("DROP INDEX ") + QLatin1String(index)));
    const ManualClock clock(UPGRADE_TIME);
    QStringList first;
    ASSERT_TRUE(upgrade(cafe.databasePath(), clock, &first).ok) << first.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(first.filter(QStringLiteral("Step 33 ")),
              QStringList{QStringLiteral("Step 33 indexes of the layout where missing: index(es) created: "
                                         "ACCOUNTING_PCNO_PAID, ACCOUNTING_START, BILLOTHERS_START")});
    // The first run has put the indexes back, so the same step must now say that there is nothing
    // to create.
    QStringList second;
    ASSERT_TRUE(upgrade(cafe.databasePath(), clock, &second).ok);
    EXPECT_EQ(second.filter(QStringLiteral("Step 33 ")),
              QStringList{QStringLiteral("Step 33 indexes of the layout where missing: every index there already")});
}

TEST(CafeUpgrade, RunWithoutAnOpenDatabaseChangesNothing)
{
    const ManualClock clock(UPGRADE_TIME);
    CafeUpgrade session(clock);
    // run() must follow a successful open(). Without one it reports failure, and no backup path is
    // given because there was no database to copy.
    const UpgradeResult result = session.run();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.backupPath.isEmpty());
}

} // namespace

namespace {

// The cash records and paid charges of a café upgraded from before shifts belong to no
// shift; once shifts are kept, a record waiting for its shift is left waiting by a rerun.
TEST(CafeUpgradeSteps, RowsFromBeforeShiftsAreCountedByNoShift)
{
    const OldCafe cafe(OldCafe::Layout::HalfWay);
    // Inserted before the first upgrade, so this charge is already there when the shifts are
    // introduced.
    cafe.run(QStringLiteral("INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, AMOUNT, PAID) "
                            "VALUES ('PC01', 'admin', 'Anonymous', 'Printing', 5, 1)"));
    const ManualClock clock(UPGRADE_TIME);
    ASSERT_TRUE(upgrade(cafe.databasePath(), clock).ok);
    // Inserted after the first upgrade but without a SHIFT, so it is NULL while SHIFTS is still
    // empty. In that state a run takes it for an old record and sets it to 0.
    cafe.run(QStringLiteral("INSERT INTO CASH (START, PCNO, ADMIN, TOTALAMT, CASHRECV, CHANGE) "
                            "VALUES ('2024-01-02 03:00:00', 'PC01', 'admin', 5, 5, 0)"));
    // The record of the day before shifts came is marked at the next run.
    ASSERT_TRUE(upgrade(cafe.databasePath(), clock).ok);
    // UNION ALL keeps both rows; a plain UNION would merge the two equal zeros into one.
    EXPECT_EQ(queryTexts(cafe.db(), QStringLiteral("SELECT SHIFT FROM BILLOTHERS UNION ALL SELECT SHIFT FROM CASH")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0")}));

    // From the first row in SHIFTS on, a NULL means that the record still waits for its shift, and
    // a run must no longer turn it into 0.
    cafe.run(QStringLiteral("INSERT INTO SHIFTS (ADMIN, OPENED, OPENINGFLOAT) VALUES ('admin', '2024-01-02 04:00:00', 0)"));
    cafe.run(QStringLiteral("INSERT INTO CASH (START, PCNO, ADMIN, TOTALAMT, CASHRECV, CHANGE) "
                            "VALUES ('2024-01-02 04:30:00', 'PC01', 'admin', 8, 10, 2)"));
    ASSERT_TRUE(upgrade(cafe.databasePath(), clock).ok);
    // Only the record of 04:30 is still NULL; the one of 03:00 was set to 0 by the earlier run. A
    // count of 0 would mean that the rerun had taken the waiting record out of its shift.
    EXPECT_EQ(queryTexts(cafe.db(), QStringLiteral("SELECT COUNT(*) FROM CASH WHERE SHIFT IS NULL")),
              QStringList{QStringLiteral("1")});
}

} // namespace
