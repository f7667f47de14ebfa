// The server program started as a process: its start-up failures, the second copy, and
// what a start does to the café database.

#include "common/ctlreg.h"
#include "common/ports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Starts the server program on prepared folders and checks from its exit code and standard error
// whether it comes up or gives up. What a start depends on, such as var.ini, the database, the
// registry file, a held port or a first copy, is set up before the process is launched. A refused
// start has to end with code 1 and a message. A headless start that succeeds logs "kuv: started",
// and tests wait for that line before they send a signal, after which the program has to end with
// 0.
const QString KUV = QStringLiteral("server/kuv");

// Also keeps the server's sockets on the loopback.
QStringList headlessIn(const QString &folder)
{
    // Runs while the argument list is being built, so the setting is made before the process
    // starts.
    keepServerOnLoopback(folder);
    return {QStringLiteral("--home"), folder, QStringLiteral("--headless")};
}

// A failed ASSERT returns only from this helper, and the calling test runs on. The file is closed
// on return, so its content is written out before a program reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QProcessEnvironment withoutDevelopmentFolder()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("KUV_DEV_HOME"), QString());
    return env;
}

// Empty when there is no such row, and equally when the query fails or the value is NULL.
QString timerInterval(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = 'TIMERINTERVAL'"));
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

TEST(ServerStartup, VarIniWithoutDatabaseNameEndsTheProgram)
{
    QTemporaryDir folder;
    // The file exists and holds another key, so the message has to come from the missing name and
    // not from a missing file.
    writeFile(folder.filePath(QStringLiteral("var.ini")), "[settings]\nALLOWEDHOSTS=127.0.0.1\n");
    ProgramProcess kuv(KUV, headlessIn(folder.path()));
    EXPECT_EQ(kuv.waitForExit(), 1);
    EXPECT_TRUE(kuv.standardError().contains(QStringLiteral("Database name not defined in VAR.INI! ")))
        << kuv.standardError().toStdString();
}

TEST(ServerStartup, MissingDatabaseFileEndsTheProgramNamingThePathSearched)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("var.ini")), "DATABASENAME=absent.db\n");
    ProgramProcess kuv(KUV, headlessIn(folder.path()), withoutDevelopmentFolder());
    EXPECT_EQ(kuv.waitForExit(), 1);
    const QString expected = QStringLiteral("Database absent.db does not exist! \n in development source path\n")
        + folder.path() + QStringLiteral("/absent.db");
    EXPECT_TRUE(kuv.standardError().contains(expected)) << kuv.standardError().toStdString();
    EXPECT_FALSE(kuv.standardError().contains(QStringLiteral("Warning database path")));
}

TEST(ServerStartup, DatabaseInDevelopmentFolderIsUsedAfterAWarning)
{
    if (TempCafe::onPostgres())
        GTEST_SKIP() << "a database on a PostgreSQL server is not looked for in folders";
    TempCafe cafe;
    QTemporaryDir programFolder;
    // Only var.ini is copied: the program folder names a database it does not hold, and the file
    // can be found only through KUV_DEV_HOME.
    QFile::copy(cafe.folder() + QStringLiteral("/var.ini"), programFolder.filePath(QStringLiteral("var.ini")));
    QProcessEnvironment env;
    env.insert(QStringLiteral("KUV_DEV_HOME"), cafe.folder());
    ProgramProcess kuv(KUV, headlessIn(programFolder.path()), env);
    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();
    EXPECT_TRUE(kuv.standardError().contains(QStringLiteral("Warning database path is from development source")));
    kuv.sendSignal(SIGTERM);
    EXPECT_EQ(kuv.waitForExit(), 0);
}

TEST(ServerStartup, SecondCopyIsRefusedAndTheFirstRunsOn)
{
    TempCafe cafe;
    ProgramProcess first(KUV, headlessIn(cafe.folder()));
    // The first copy has to be up before the second is launched; otherwise either of them could be
    // the one refused.
    ASSERT_TRUE(first.waitForStderr(QStringLiteral("kuv: started"))) << first.standardError().toStdString();

    ProgramProcess second(KUV, headlessIn(cafe.folder()));
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("The program is already running!")));
    EXPECT_TRUE(first.isRunning());

    // SIGINT here, where other tests send SIGTERM: both have to lead to an orderly end with code
    // 0.
    first.sendSignal(SIGINT);
    EXPECT_EQ(first.waitForExit(), 0);
}

// The lock belongs to the program folder: a copy started from another desktop session (a
// runtime folder of its own) on the folder of a running server is refused all the same.
TEST(ServerStartup, SecondCopyFromAnotherSessionIsRefused)
{
    TempCafe cafe;
    QTemporaryDir firstSession;
    QTemporaryDir secondSession;
    // Both variables are set, so that a lock kept in the runtime folder or in the temporary folder
    // would not be shared by the two copies, and only one in the program folder can stop the
    // second.
    const auto session = [](const QTemporaryDir &runtime) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TMPDIR"), runtime.path());
        return env;
    };
    ProgramProcess first(KUV, headlessIn(cafe.folder()), session(firstSession));
    ASSERT_TRUE(first.waitForStderr(QStringLiteral("kuv: started"))) << first.standardError().toStdString();
    EXPECT_TRUE(QFile::exists(cafe.folder() + QStringLiteral("/kuv.lock")));

    ProgramProcess second(KUV, headlessIn(cafe.folder()), session(secondSession));
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("The program is already running!")))
        << second.standardError().toStdString();
    EXPECT_TRUE(first.isRunning());

    first.sendSignal(SIGINT);
    EXPECT_EQ(first.waitForExit(), 0);
}

// A server whose listeners cannot start (here the request port is held by another program)
// says so and ends, rather than counting time for stations it cannot hear.
TEST(ServerStartup, ListenersThatCannotStartEndTheProgram)
{
    TempCafe cafe;
    const QStringList arguments = headlessIn(cafe.folder());
    QTcpServer holder;
    // Takes the very address and port the server will ask for, and keeps them until the test ends.
    ASSERT_TRUE(holder.listen(QHostAddress(LOOPBACK_SERVER_IP), quint16(port(PortId::Request))));

    ProgramProcess kuv(KUV, arguments);
    EXPECT_EQ(kuv.waitForExit(), 1);
    const QString err = kuv.standardError();
    EXPECT_TRUE(err.contains(QStringLiteral("Listeners: cannot listen on Server1 (127.0.0.1:")
                             + QString::number(port(PortId::Request))))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Check your manual regarding installation")));
    // The start line must not appear: the server may report itself started only once its listeners
    // are up.
    EXPECT_FALSE(err.contains(QStringLiteral("kuv: started")));
}

TEST(ServerStartup, NewDatabaseGainsItsTimerIntervalRow)
{
    TempCafe cafe;
    // An emptied table stands for a new database; the check after it makes sure that the value
    // found later was written by the server.
    QSqlQuery(cafe.db()).exec(QStringLiteral("DELETE FROM INITVAR"));
    ASSERT_TRUE(timerInterval(cafe.db()).isEmpty());

    ProgramProcess kuv(KUV, headlessIn(cafe.folder()));
    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();
    // Read once, without polling: the row has to be there by the time the server reports its
    // start.
    EXPECT_EQ(timerInterval(cafe.db()), QStringLiteral("20000"));
    kuv.sendSignal(SIGTERM);
    EXPECT_EQ(kuv.waitForExit(), 0);
}

TEST(ServerStartup, AccountDatabaseThatCannotBeOpenedFallsBackToTheCafeDatabase)
{
    TempCafe cafe;
    // The registry file the server finds by default in this folder, filled before the start. The
    // account database named in it does not exist, while the café database is in order, so only
    // the first fails to open.
    ctlReg registry(ctlReg::defaultFilePath(cafe.folder()));
    const QString key = QStringLiteral("Software\\ZOPServer");
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, key, QStringLiteral("DatabaseType"), QStringLiteral(" 0"));
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, key, QStringLiteral("DatabaseName"),
                         cafe.folder() + QStringLiteral("/members-missing.db"));

    ProgramProcess kuv(KUV, headlessIn(cafe.folder()));
    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();
    EXPECT_TRUE(kuv.standardError().contains(QStringLiteral("Error Loading Account Database!")));
    // The failure stays with the account database: the inventory database is not reported along
    // with it.
    EXPECT_FALSE(kuv.standardError().contains(QStringLiteral("Error Loading Inventory Database!")));
    kuv.sendSignal(SIGTERM);
    EXPECT_EQ(kuv.waitForExit(), 0);
}

TEST(ServerStartup, DatabaseWithoutTheCafeTablesEndsWithTheLoadingError)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("var.ini")), "DATABASENAME=empty.db\n");
    // SQLite accepts a file of zero bytes as a database without tables. The start therefore gets
    // past the search for the file and fails only when it needs the café tables.
    writeFile(folder.filePath(QStringLiteral("empty.db")), QByteArray());
    ProgramProcess kuv(KUV, headlessIn(folder.path()));
    EXPECT_EQ(kuv.waitForExit(), 1);
    const QString err = kuv.standardError();
    EXPECT_TRUE(err.contains(QStringLiteral("ERROR LOADING SOFTWARE"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Check your manual regarding installation"))) << err.toStdString();
}

namespace {

// Reads an entry of Linux's /proc. The result is empty when the process is gone or the entry
// cannot be read, so the lack of a text in it proves nothing by itself.
QString procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

// The unattended server is the café core alone and loads no widget library; a run with
// windows is handed over, in the same process, to the console program.
TEST(ServerStartup, HeadlessServerLoadsNoWidgetsAndAConsoleRunIsHandedOver)
{
    TempCafe cafe;
    {
        // This server has ended by the close of the block, which it must: the console run below
        // uses the same folder, and a second copy there would be refused.
        ProgramProcess kuv(KUV, headlessIn(cafe.folder()));
        ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();
        const QString maps = procFile(kuv.processId(), "maps");
        // Shows that the map was really read; an empty text would pass the check for missing
        // widgets below.
        EXPECT_TRUE(maps.contains(QStringLiteral("libQt6Core"))) << "maps were not read";
        EXPECT_FALSE(maps.contains(QStringLiteral("libQt6Widgets")));
        kuv.sendSignal(SIGTERM);
        EXPECT_EQ(kuv.waitForExit(), 0);
    }
    // The console registers itself to start with the session: in a folder of the test's own.
    QTemporaryDir configHome;
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    // headlessIn() would add --headless, so the arguments are written out here. The loopback
    // setting it made for this folder above still applies.
    ProgramProcess console(KUV, {QStringLiteral("--home"), cafe.folder()}, env);
    ASSERT_TRUE(console.started());
    // Noted before the hand-over and valid after it, because a program that replaces another in
    // the same process keeps its id. The exe link then points to the new program.
    const qint64 pid = console.processId();
    const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
    // Both conditions are polled together: the link changes as soon as the new program takes over,
    // while its libraries are mapped a little later.
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] {
            return QFileInfo(exe).symLinkTarget().endsWith(QStringLiteral("/kuvconsole"))
                && procFile(pid, "maps").contains(QStringLiteral("libQt6Widgets"));
        },
        ProgramProcess::DEFAULT_WAIT_MS))
        << QFileInfo(exe).symLinkTarget().toStdString();
    // Ended once it listens, which is after it has taken over the termination signals.
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [] {
            // A new socket for each attempt, dropped without sending a request. A refused
            // connection gives false, and the next poll tries again.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress(LOOPBACK_SERVER_IP), quint16(port(PortId::Request)));
            return probe.waitForConnected(200);
        },
        ProgramProcess::DEFAULT_WAIT_MS));
    console.sendSignal(SIGTERM);
    EXPECT_EQ(console.waitForExit(), 0);
}
