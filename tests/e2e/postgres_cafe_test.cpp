// The café database on a PostgreSQL server, named in var.ini by its address: kuvupgrade
// creates and upgrades it, kuv starts on it, the password comes from the registry store or
// the .pgpass file and never from var.ini.

#include "common/ctlreg.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/serverregistry.h"
#include "support/loopbackserver.h"
#include "support/postgresfixture.h"
#include "support/programprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

// Runs the upgrade program and the server against a PostgreSQL database made for each test, and
// judges them by exit code, output and the tables left behind. SetUp() creates an empty database
// and names it in var.ini; create() then has the upgrade program build the tables, which the
// server tests need before they start anything. The environment kept in the fixture decides which
// password source the programs can reach.
const QString KUVUPGRADE = u"upgrade/kuvupgrade"_s;
const QString KUV = u"server/kuv"_s;
constexpr int RUN_TIMEOUT_MS = 60000;

// The exit code starts at -1, so a result never filled in cannot pass for success.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class PostgresCafeTest : public PostgresTest
{
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // A skip or fatal failure in the base class returns from its SetUp() alone, so this one
        // has to stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Static, so the number outlives the fixture and tests in one process get different names:
        // branch_1, branch_2 and so on.
        static int made = 0;
        m_database = u"branch_%1"_s.arg(++made);
        ASSERT_EQ(server().createDatabase(m_database), QString());
        writeVarIni(server().address(m_database));
        keepServerOnLoopback(m_home.path());
    }

    // Replaces the whole file: whatever var.ini held before is gone.
    void writeVarIni(const QString &databaseName)
    {
        QFile ini(QDir(m_home.path()).filePath(u"var.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("DATABASENAME=" + databaseName.toUtf8() + '\n');
    }

    // The password only in the registry store: the .pgpass file is out of the programs' reach.
    void passwordInRegistryOnly(const QString &password)
    {
        ctlReg registry(ctlReg::defaultFilePath(m_home.path()));
        ServerRegistry::write(registry, CAFE_DATABASE_PASSWORD_VALUE, password);
        // libpq looks for its password file where PGPASSFILE points, and this file is never
        // created. The setting stays for the later runs of the same test.
        m_environment.insert(u"PGPASSFILE"_s, m_home.filePath(u"no-pgpass"_s));
    }

    // For programs that end by themselves; output is read after the exit, so it is complete. A
    // server that starts well would hold this until the time limit.
    ProgramRun run(const QString &program, const QStringList &arguments)
    {
        ProgramProcess process(program, arguments + QStringList{u"--home"_s, m_home.path()}, m_environment);
        ProgramRun result;
        result.exitCode = process.waitForExit(RUN_TIMEOUT_MS);
        result.out = process.standardOutput();
        result.err = process.standardError();
        return result;
    }

    ProgramRun create() { return run(KUVUPGRADE, {u"--create"_s, u"--admin-password"_s, u"pg-admin"_s}); }

    // Looks through a connection of the test's own with the right password, whatever the programs
    // were given.
    QStringList tables()
    {
        QString error;
        const QString connection = u"postgres-cafe-check"_s;
        QStringList names;
        {
            // The inner block ends this handle before closeDatabase(): Qt wants no QSqlDatabase
            // copy left when a connection is removed.
            const QSqlDatabase db = openDatabaseAt(connection, server().address(m_database),
                                                   PostgresServer::PASSWORD, &error);
            EXPECT_TRUE(db.isValid()) << error.toStdString();
            names = db.tables();
        }
        closeDatabase(connection);
        // Sorted so that two lists can be compared whatever order the driver gives.
        names.sort();
        return names;
    }

    QTemporaryDir m_home;
    QString m_database;
    QProcessEnvironment m_environment;
};

TEST_F(PostgresCafeTest, KuvupgradeCreatesAndUpgradesWithThePasswordFromTheRegistry)
{
    passwordInRegistryOnly(PostgresServer::PASSWORD);
    const ProgramRun created = create();
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // Compares the beginning, since the place of the key that follows is not fixed here.
    EXPECT_TRUE(created.out.startsWith(u"Created café database %1\ndefault rate per hour (RATEPERHR): 0\n"
                                       "café key kept in "_s.arg(server().address(m_database))))
        << created.out.toStdString();
    EXPECT_TRUE(tables().contains(u"accounting"_s)) << tables().join(u' ').toStdString();

    const ProgramRun upgraded = run(KUVUPGRADE, {u"--run"_s});
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains(u"Backup copy: none"_s)) << upgraded.out.toStdString();
    EXPECT_TRUE(upgraded.out.endsWith(u"KUV DATABASE Upgrade DONE\n"_s)) << upgraded.out.toStdString();

    // A second creation finds the tables and leaves them.
    const QStringList before = tables();
    const ProgramRun again = create();
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(u"already holds café tables"_s)) << again.err.toStdString();
    EXPECT_EQ(tables(), before);
}

// passwordInRegistryOnly() is not called, so the .pgpass file stays within reach and the registry
// holds no password from the test.
TEST_F(PostgresCafeTest, KuvStartsOnTheDatabaseWithThePasswordOfThePgpassFile)
{
    ASSERT_EQ(create().exitCode, 0);
    // Started directly and not through run(), because it must stay up until SIGTERM ends it.
    ProgramProcess kuv(KUV, {u"--home"_s, m_home.path(), u"--headless"_s}, m_environment);
    ASSERT_TRUE(kuv.waitForStderr(u"kuv: started in"_s)) << kuv.standardError().toStdString();
    kuv.sendSignal(SIGTERM);
    EXPECT_EQ(kuv.waitForExit(), 0) << kuv.standardError().toStdString();
}

TEST_F(PostgresCafeTest, AWrongPasswordOrAPasswordInVarIniStopsTheStartClearly)
{
    // Created while the right password is still in reach, so the failure below comes from the
    // password and not from missing tables.
    ASSERT_EQ(create().exitCode, 0);
    passwordInRegistryOnly(u"not the password"_s);
    const ProgramRun wrong = run(KUV, {u"--headless"_s});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(u"Café database: Cannot open database %1"_s.arg(server().address(m_database))))
        << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(u"not the password"_s));

    // The first arg() fills %1 and %2 together, the next two fill %3 and %4 in turn.
    writeVarIni(u"postgresql://%1:%2@127.0.0.1:%3/%4"_s.arg(PostgresServer::LOGIN, PostgresServer::PASSWORD)
                    .arg(server().port())
                    .arg(m_database));
    const ProgramRun inIni = run(KUV, {u"--headless"_s});
    EXPECT_EQ(inIni.exitCode, 1);
    // The registry still holds the wrong password, which would also end in exit code 1; this text
    // shows that var.ini was the reason.
    EXPECT_TRUE(inIni.err.contains(u"holds a password"_s)) << inIni.err.toStdString();
    EXPECT_FALSE(inIni.err.contains(PostgresServer::PASSWORD)) << inIni.err.toStdString();
}

} // namespace
