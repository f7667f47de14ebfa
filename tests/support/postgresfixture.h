#pragma once

// A real PostgreSQL server for tests of the ODBC kind: a fresh cluster in a temporary folder,
// listening on 127.0.0.1 at a free port and on a unix socket inside that folder, with one
// database owned by one role that logs in with a password over TCP. An odbc.ini and an
// odbcinst.ini make the database reachable as the unixODBC data source ODBC_DSN through the
// odbc-postgresql driver.
//
// unixODBC reads ODBCSYSINI and ODBCINI once, at the first ODBC call of a process, and keeps
// the paths. So this header points them at a folder of its own for the whole process before
// main() runs (children inherit them), and every test executable that includes it has one
// server at most, started by the first PostgresTest and stopped after the last test.
//
// Without the PostgreSQL programs or the ODBC driver the tests are skipped; any other
// failure to start fails them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <memory>
#include <pwd.h>
#include <unistd.h>

// The process's unixODBC configuration folder, set up before main() runs.
class OdbcConfigFolder
{
public:
    static QString path() { return s_folder.m_dir.isValid() ? s_folder.m_dir.path() : QString(); }

private:
    OdbcConfigFolder()
    {
        if (!m_dir.isValid())
            return;
        qputenv("ODBCSYSINI", QFile::encodeName(m_dir.path()));
        qputenv("ODBCINI", QFile::encodeName(m_dir.path() + QStringLiteral("/odbc.ini")));
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kuvodbc-XXXXXX")};
    static OdbcConfigFolder s_folder;
};

inline OdbcConfigFolder OdbcConfigFolder::s_folder;

class PostgresServer
{
public:
    static inline const QString ODBC_DSN = QStringLiteral("kuvtest");
    static inline const QString DATABASE = QStringLiteral("kuvcafe");
    static inline const QString LOGIN = QStringLiteral("kuvmember");
    static inline const QString PASSWORD = QStringLiteral("Pa55;word=x");
    static inline const QString SUPERUSER = QStringLiteral("postgres");

    // The folder of initdb and pg_ctl of the newest PostgreSQL installed, or "".
    static QString binDir()
    {
        QString best;
        QVersionNumber bestVersion;
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        for (const QString &version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString bin = root.filePath(version + QStringLiteral("/bin"));
            const QVersionNumber number = QVersionNumber::fromString(version);
            if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()
                && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()
                && QFileInfo(bin + QStringLiteral("/psql")).isExecutable()
                && number > bestVersion) {
                best = bin;
                bestVersion = number;
            }
        }
        return best;
    }

    // The odbc-postgresql driver library (Unicode flavour), or "".
    static QString odbcDriver()
    {
        const QString known = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");
        if (QFileInfo(known).isFile())
            return known;
        QProcess query;
        query.start(QStringLiteral("odbcinst"),
                    {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("-n"),
                     QStringLiteral("PostgreSQL Unicode")});
        if (!query.waitForFinished(10000))
            return {};
        for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("Driver="))
                continue;
            QString path = QString::fromLocal8Bit(line.mid(7)).trimmed();
            if (QFileInfo(path).isRelative())
                path = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/") + path;
            if (QFileInfo(path).isFile())
                return path;
        }
        return {};
    }

    // Why the server cannot be had on this machine at all, or "" when it can.
    static QString whyUnavailable()
    {
        if (binDir().isEmpty())
            return QStringLiteral("PostgreSQL is not installed (no initdb, pg_ctl and psql under "
                                  "/usr/lib/postgresql/*/bin); scripts/install-deps.sh installs it");
        if (odbcDriver().isEmpty())
            return QStringLiteral("the odbc-postgresql driver (psqlodbcw.so) is not installed; "
                                  "scripts/install-deps.sh installs it");
        if (::geteuid() == 0 && !::getpwnam("postgres"))
            return QStringLiteral("running as root without a 'postgres' system user to run "
                                  "the server as");
        return {};
    }

    PostgresServer() = default;
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    ~PostgresServer() { stop(); }

    // Makes the cluster, starts the server, creates role and database and writes the ODBC
    // files. Empty on success, else what went wrong.
    QString start()
    {
        m_bin = binDir();
        const QString driver = odbcDriver();
        if (m_bin.isEmpty() || driver.isEmpty())
            return whyUnavailable();
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kuvpg-XXXXXX"));
        if (!m_dir->isValid())
            return QStringLiteral("cannot make a temporary folder: ") + m_dir->errorString();
        QString why = handOverToServerUser(m_dir->path());
        if (!why.isEmpty())
            return why;
        why = runAsServerUser({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), dataDir(),
                               QStringLiteral("-U"), SUPERUSER, QStringLiteral("-E"),
                               QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                               QStringLiteral("--no-sync"), QStringLiteral("--auth-local=trust"),
                               QStringLiteral("--auth-host=scram-sha-256")});
        if (!why.isEmpty())
            return QStringLiteral("initdb failed: ") + why;
        why = startServer();
        if (!why.isEmpty())
            return why;
        why = createRoleAndDatabase();
        if (!why.isEmpty())
            return why;
        why = writePassFile();
        if (!why.isEmpty())
            return why;
        return writeOdbcFiles(driver);
    }

    // Stops the server; the temporary folders go with the object.
    void stop()
    {
        if (!m_running)
            return;
        runAsServerUser({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir(),
                         QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                         QStringLiteral("stop")});
        m_running = false;
    }

    quint16 port() const { return m_port; }

    // The address of a database of LOGIN on this server, as var.ini's DATABASENAME holds it.
    QString address(const QString &database = DATABASE) const
    {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(LOGIN).arg(m_port).arg(database);
    }

    // Creates an empty database owned by LOGIN. Empty on success, else the error.
    QString createDatabase(const QString &name) const
    {
        return runSql(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, LOGIN),
                      QStringLiteral("postgres"));
    }

    // Runs SQL as the superuser in `database` (default: DATABASE). Empty on success, else the
    // error psql printed.
    QString runSql(const QString &sql, const QString &database = DATABASE) const
    {
        return run({m_bin + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                    socketDir(), QStringLiteral("-p"), QString::number(m_port),
                    QStringLiteral("-U"), SUPERUSER, QStringLiteral("-d"), database,
                    QStringLiteral("-c"), sql});
    }

private:
    static constexpr int PROCESS_TIMEOUT_MS = 120000;
    static constexpr int START_ATTEMPTS = 3;

    QString dataDir() const { return m_dir->path() + QStringLiteral("/data"); }
    QString socketDir() const { return m_dir->path(); }

    static bool runningAsRoot() { return ::geteuid() == 0; }

    // initdb refuses to run as root: as root the folder goes to the postgres user, who then
    // runs initdb and the server.
    static QString handOverToServerUser(const QString &path)
    {
        if (!runningAsRoot())
            return {};
        const passwd *user = ::getpwnam("postgres");
        if (!user)
            return whyUnavailable();
        if (::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
            return QStringLiteral("cannot hand %1 to the postgres user").arg(path);
        return {};
    }

    QString runAsServerUser(QStringList command) const
    {
        if (runningAsRoot())
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"),
                                  QStringLiteral("postgres"), QStringLiteral("--")}
                      + command;
        return run(command);
    }

    // Runs a program to its end. Empty when it exited with 0, else its output.
    QString run(const QStringList &command) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.first(), command.mid(1));
        if (!process.waitForStarted(PROCESS_TIMEOUT_MS))
            return command.first() + QStringLiteral(" did not start: ") + process.errorString();
        if (!process.waitForFinished(PROCESS_TIMEOUT_MS)) {
            process.kill();
            process.waitForFinished();
            return command.first() + QStringLiteral(" did not finish");
        }
        const QString output = QString::fromLocal8Bit(process.readAll());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return output.isEmpty() ? command.first() + QStringLiteral(" failed") : output;
        return {};
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    // Another process may take the probed port before the server binds it: try again then.
    QString startServer()
    {
        QString why;
        for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
            m_port = freePort();
            if (m_port == 0)
                return QStringLiteral("no free port on 127.0.0.1");
            const QString options =
                QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                               "-c full_page_writes=off -c synchronous_commit=off")
                    .arg(m_port)
                    .arg(socketDir());
            why = runAsServerUser({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                                   dataDir(), QStringLiteral("-l"),
                                   m_dir->path() + QStringLiteral("/server.log"),
                                   QStringLiteral("-o"), options, QStringLiteral("-w"),
                                   QStringLiteral("start")});
            if (why.isEmpty()) {
                m_running = true;
                return {};
            }
        }
        return QStringLiteral("the PostgreSQL server did not start: ") + why + serverLog();
    }

    QString serverLog() const
    {
        QFile log(m_dir->path() + QStringLiteral("/server.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll());
    }

    QString createRoleAndDatabase()
    {
        // Role and password are fixed test constants; the quotes of the password are
        // doubled as SQL requires.
        QString literal = PASSWORD;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        QString why = runSql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(LOGIN, literal),
                             QStringLiteral("postgres"));
        if (why.isEmpty())
            why = runSql(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(DATABASE, LOGIN),
                         QStringLiteral("postgres"));
        return why.isEmpty() ? QString() : QStringLiteral("cannot create role and database: ") + why;
    }

    // LOGIN's password reaches libpq, in this process and in the programs it starts, through a
    // .pgpass file named by PGPASSFILE, as a café's administrator would keep it.
    QString writePassFile()
    {
        QString password = PASSWORD;
        password.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        password.replace(QLatin1Char(':'), QStringLiteral("\\:"));
        const QString path = OdbcConfigFolder::path() + QStringLiteral("/pgpass");
        if (OdbcConfigFolder::path().isEmpty()
            || !writeFile(path, QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(m_port).arg(LOGIN, password))
            || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return QStringLiteral("cannot write the .pgpass file ") + path;
        qputenv("PGPASSFILE", QFile::encodeName(path));
        return {};
    }

    QString writeOdbcFiles(const QString &driver)
    {
        const QString folder = OdbcConfigFolder::path();
        if (folder.isEmpty())
            return QStringLiteral("cannot make a temporary folder for the ODBC files");
        const QString driverName = QStringLiteral("KUV PostgreSQL Unicode");
        const QString odbcinst = QStringLiteral("[%1]\nDescription=PostgreSQL for KUV tests\n"
                                                "Driver=%2\n")
                                     .arg(driverName, driver);
        const QString odbc = QStringLiteral("[%1]\nDescription=KUV test database\nDriver=%2\n"
                                            "Servername=127.0.0.1\nPort=%3\nDatabase=%4\n"
                                            "SSLmode=disable\n")
                                 .arg(ODBC_DSN, driverName)
                                 .arg(m_port)
                                 .arg(DATABASE);
        if (!writeFile(folder + QStringLiteral("/odbcinst.ini"), odbcinst)
            || !writeFile(folder + QStringLiteral("/odbc.ini"), odbc))
            return QStringLiteral("cannot write the ODBC files in ") + folder;
        return {};
    }

    static bool writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        const QByteArray bytes = text.toUtf8();
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_port = 0;
    bool m_running = false;
};

// The one server of a test executable: started by the first test that needs it, stopped
// when all tests have run.
class SharedPostgres : public ::testing::Environment
{
public:
    // Empty when the server runs; else why not, and whether the machine just lacks it.
    struct State {
        QString unavailable;
        QString startError;
    };

    static const State &ensureStarted()
    {
        if (!s_started) {
            s_started = true;
            s_state.unavailable = PostgresServer::whyUnavailable();
            if (s_state.unavailable.isEmpty()) {
                s_server = std::make_unique<PostgresServer>();
                s_state.startError = s_server->start();
            }
        }
        return s_state;
    }

    static PostgresServer &server() { return *s_server; }

    void TearDown() override { s_server.reset(); }

private:
    static inline bool s_started = false;
    static inline State s_state;
    static inline std::unique_ptr<PostgresServer> s_server;
};

// gtest owns the environment and calls its TearDown after the last test.
inline ::testing::Environment *const SHARED_POSTGRES_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new SharedPostgres);

// The fixture of tests that need the PostgreSQL server.
class PostgresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const SharedPostgres::State &state = SharedPostgres::ensureStarted();
        if (!state.unavailable.isEmpty())
            GTEST_SKIP() << "No PostgreSQL for this test: " << state.unavailable.toStdString();
        ASSERT_TRUE(state.startError.isEmpty()) << state.startError.toStdString();
    }

    static PostgresServer &server() { return SharedPostgres::server(); }
};
