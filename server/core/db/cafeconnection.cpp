#include "server/core/db/cafeconnection.h"

#include "server/core/db/postgresaddress.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

QString sqlErrorText(const QSqlError &error)
{
    return error.text().trimmed();
}

// Gives up a connection that did not open, so its name can be used again.
QSqlDatabase failed(const QString &connectionName, QString *error, const QString &why)
{
    if (error)
        *error = why;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    return QSqlDatabase();
}

bool runPragma(QSqlDatabase &db, const QString &pragma, QString *value, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(pragma)) {
        *error = sqlErrorText(query.lastError());
        return false;
    }
    if (value && query.next())
        *value = query.value(0).toString();
    return true;
}

// Opens filePath in read-write mode without the right to create it: SQLite's URI
// "mode=rw" fails on a missing file instead of making an empty one. Empty on success,
// else why it failed.
QString openAndSetUpSqlite(QSqlDatabase &db, const QString &filePath)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(SQLITE_BUSY_TIMEOUT_MS));
    if (!db.open())
        return QStringLiteral("Cannot open database %1: %2")
            .arg(filePath, sqlErrorText(db.lastError()));

    QString why;
    QString journalMode;
    if (!runPragma(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(SQLITE_BUSY_TIMEOUT_MS),
                   nullptr, &why)
        || !runPragma(db, QStringLiteral("PRAGMA journal_mode = WAL"), &journalMode, &why))
        return QStringLiteral("Cannot set up database %1: %2").arg(filePath, why);
    if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Database %1 cannot run in WAL mode (journal mode %2)")
            .arg(filePath, journalMode);
    return {};
}

QString openOdbc(QSqlDatabase &db, const QString &dsn, const QString &login,
                 const QString &password)
{
    db.setDatabaseName(dsn);
    db.setUserName(login);
    db.setPassword(password);
    if (!db.open())
        return QStringLiteral("Cannot open data source %1: %2")
            .arg(dsn, sqlErrorText(db.lastError()));
    return {};
}

// A server that does not answer must not hold the console's start-up for long.
constexpr int POSTGRES_CONNECT_TIMEOUT_S = 10;

QString openPostgres(QSqlDatabase &db, const PostgresAddress &address, const QString &password)
{
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    if (!password.isEmpty())
        db.setPassword(password);
    QString options = address.connectOptions;
    if (!options.contains(QLatin1String("connect_timeout=")))
        options += (options.isEmpty() ? QString() : QStringLiteral(";"))
            + QStringLiteral("connect_timeout=%1").arg(POSTGRES_CONNECT_TIMEOUT_S);
    db.setConnectOptions(options);
    if (!db.open())
        return QStringLiteral("Cannot open database %1: %2")
            .arg(address.text(), sqlErrorText(db.lastError()));
    // A row or table another program keeps locked is waited for as long as a locked SQLite
    // file, then the statement fails instead of holding the server for good.
    QString why;
    if (!runPragma(db, QStringLiteral("SET lock_timeout = %1").arg(SQLITE_BUSY_TIMEOUT_MS), nullptr,
                   &why))
        return QStringLiteral("Cannot set up database %1: %2").arg(address.text(), why);
    return {};
}

using OpenStep = std::function<QString(QSqlDatabase &)>;

// Registers connectionName for driver and runs open on it; a failed open is unregistered
// again once no copy of the connection is left.
QSqlDatabase addAndOpen(const QString &driver, const QString &connectionName,
                        const OpenStep &open, QString *error)
{
    if (QSqlDatabase::contains(connectionName))
        return failed(QString(), error,
                      QStringLiteral("Connection %1 is already open").arg(connectionName));
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
        why = db.isValid() ? open(db)
                           : QStringLiteral("The database driver %1 is not available").arg(driver);
        if (why.isEmpty())
            return db;
    }
    return failed(connectionName, error, why);
}

} // namespace

QSqlDatabase openSqliteDatabase(const QString &connectionName, const QString &filePath,
                                QString *error)
{
    if (!QFileInfo(filePath).isFile())
        return failed(QString(), error, QStringLiteral("Database %1 does not exist").arg(filePath));
    return addAndOpen(
        QStringLiteral("QSQLITE"), connectionName,
        [&filePath](QSqlDatabase &db) { return openAndSetUpSqlite(db, filePath); }, error);
}

QSqlDatabase createSqliteDatabase(const QString &connectionName, const QString &filePath,
                                  QString *error)
{
    // O_EXCL refuses an existing file (even one made a moment ago by someone else), and the
    // owner-only mode is set before SQLite writes anything into the file.
    const QByteArray path = QFile::encodeName(filePath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        return failed(QString(), error,
                      code == EEXIST
                          ? QStringLiteral("Database %1 already exists").arg(filePath)
                          : QStringLiteral("Cannot create database %1: %2")
                                .arg(filePath, QString::fromLocal8Bit(std::strerror(code))));
    }
    ::close(fd);
    QSqlDatabase db = addAndOpen(
        QStringLiteral("QSQLITE"), connectionName,
        [&filePath](QSqlDatabase &db) { return openAndSetUpSqlite(db, filePath); }, error);
    if (!db.isValid())
        ::unlink(path.constData());
    return db;
}

QSqlDatabase openPostgresDatabase(const QString &connectionName, const PostgresAddress &address,
                                  const QString &password, QString *error)
{
    return addAndOpen(
        QStringLiteral("QPSQL"), connectionName,
        [&](QSqlDatabase &db) { return openPostgres(db, address, password); }, error);
}

QString odbcQuotedValue(const QString &value)
{
    if (value.contains(QLatin1Char('}')) || value.contains(QChar(0)))
        return {};
    return QLatin1Char('{') + value + QLatin1Char('}');
}

QSqlDatabase openOdbcDatabase(const QString &connectionName, const QString &dsn,
                              const QString &login, const QString &password, QString *error)
{
    // The ODBC driver of Qt appends user name and password to "DSN=<name>" as they are;
    // a data source name with these characters would become a connection string.
    static const QString DSN_FORBIDDEN = QStringLiteral(";={}");
    for (const QChar c : DSN_FORBIDDEN) {
        if (dsn.contains(c))
            return failed(QString(), error,
                          QStringLiteral("The data source name %1 holds the character %2")
                              .arg(dsn, c));
    }
    // The PostgreSQL driver keeps the braces of a login as part of the name (it removes them
    // only from a password), so a login is enclosed only where a ';' would end it early.
    const bool loginNeedsBraces =
        login.contains(QLatin1Char(';')) || login.startsWith(QLatin1Char('{'));
    const QString quotedLogin = loginNeedsBraces ? odbcQuotedValue(login) : login;
    const QString quotedPassword = password.isEmpty() ? QString() : odbcQuotedValue(password);
    if ((!login.isEmpty() && quotedLogin.isEmpty())
        || (!password.isEmpty() && quotedPassword.isEmpty()))
        return failed(QString(), error,
                      QStringLiteral("The login or password of data source %1 holds a character "
                                     "that ODBC cannot carry ('}')")
                          .arg(dsn));
    return addAndOpen(
        QStringLiteral("QODBC"), connectionName,
        [&](QSqlDatabase &db) { return openOdbc(db, dsn, quotedLogin, quotedPassword); }, error);
}

void closeDatabase(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace kuv
