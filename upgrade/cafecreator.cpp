/*
 * Creates a new café database, either as an SQLite file or inside an existing PostgreSQL database,
 * and writes its first settings and the admin account. createCafeDatabase() checks the rate, the
 * target and the password before it touches the disk, then makes the folder, var.ini and the
 * database in that order. When a build fails it takes them back in the reverse order, guided by
 * the BuildOutcome that the builder returns. Helpers write their reason through an error pointer
 * that several of them use untested, so it must not be null.
 */
#include "upgrade/cafecreator.h"

#include "common/getvarini.h"
#include "common/passwordhash.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/postgresaddress.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/cafeschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

namespace kuvupgrade {

namespace {

constexpr const char *VAR_INI = "var.ini";
constexpr const char *DATABASE_NAME_KEY = "DATABASENAME";
constexpr const char *TIMER_INTERVAL_ID = "TIMERINTERVAL";
constexpr const char *TIMER_INTERVAL_DEFAULT = "20000";
constexpr const char *RATE_PER_HOUR_ID = "RATEPERHR";
// A new café's Pause locks the station (the server's PAUSE_LOCKS_STATION); cafés upgraded
// from before keep the pause they had.
constexpr const char *PAUSE_LOCKS_STATION_ID = "PAUSE_LOCKS_STATION";
constexpr const char *PAUSE_LOCKS_STATION_NEW_CAFE = "1";

CreateResult failure(const QString &message)
{
    return CreateResult{false, message, {}, {}};
}

bool writeDefaultVarIni(const QString &path, QString *error)
{
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so a var.ini that appeared since the
    // caller looked is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray line = QByteArray(DATABASE_NAME_KEY) + '=' + DEFAULT_DATABASE_NAME + '\n';
    // write() may only fill a buffer, so a full disk can show up as late as flush(); both are
    // checked.
    if (file.write(line) != line.size() || !file.flush()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Where the database goes: the file named by var.ini's DATABASENAME, or the default file
// when the folder has no var.ini yet. Empty with *error set when var.ini names no database.
QString databasePathFromVarIni(const QString &folder, const QString &iniPath, QString *error)
{
    if (!QFileInfo::exists(iniPath))
        return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(DEFAULT_DATABASE_NAME));
    getvarini settings;
    settings.ReadFile(iniPath);
    const QString name = settings.GetValue(QLatin1String(DATABASE_NAME_KEY)).trimmed();
    if (name.isEmpty()) {
        *error = QStringLiteral("Database name not defined in VAR.INI! (%1)").arg(iniPath);
        return {};
    }
    // A PostgreSQL address is returned untouched, since joining it to the folder would turn it
    // into a file path.
    if (kuv::isPostgresAddress(name))
        return name;
    // The parts are joined as text, so a name with a leading slash still lands below the folder:
    // /srv/k and /data/kuv.db give /srv/k/data/kuv.db.
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool writeGlobalVariable(const QSqlDatabase &db, const char *id, const char *value, QString *error)
{
    return succeeded(kuv::runStatement(db,
                                       QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                       {QLatin1String(id), QLatin1String(value)}),
                     error);
}

// The inserts stop at the first that fails and the rows before it stay. Both builders answer false
// with HalfMade, which leads to the removal of the file or the tables.
bool fillFirstRows(const QSqlDatabase &db, const QString &passwordHash, const QString &ratePerHour,
                   QString *error)
{
    return writeGlobalVariable(db, TIMER_INTERVAL_ID, TIMER_INTERVAL_DEFAULT, error)
        && succeeded(kuv::runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                       {QLatin1String(RATE_PER_HOUR_ID), ratePerHour}),
                     error)
        && writeGlobalVariable(db, PAUSE_LOCKS_STATION_ID, PAUSE_LOCKS_STATION_NEW_CAFE, error)
        && succeeded(kuv::runStatement(
                         db, QStringLiteral("INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"),
                         {QLatin1String(ADMIN_USER_NAME), passwordHash}),
                     error);
}

// Tells the caller what there is to clean up. NotCreated must not lead to a deletion; HalfMade
// does for a file, while buildOnPostgres() has already dropped its tables when it returns it.
enum class BuildOutcome { Built, NotCreated, HalfMade };

// Qt registers connections by name across the process and replaces one whose name is used again,
// hence a fresh name per build.
QString newConnectionName()
{
    return QStringLiteral("kuvcreate-") + QUuid::createUuid().toString();
}

// Creates the file with layout and first rows. NotCreated leaves no file of ours behind
// (one that appeared meanwhile is someone else's); HalfMade leaves one to remove.
BuildOutcome buildDatabase(const QString &path, const QString &passwordHash,
                           const QString &ratePerHour, QString *error)
{
    const QString connection = newConnectionName();
    bool built = false;
    {
        // The inner block ends the life of db before closeDatabase(), because Qt cannot cleanly
        // remove a connection that a QSqlDatabase still refers to.
        const QSqlDatabase db = kuv::createSqliteDatabase(connection, path, error);
        if (!db.isValid())
            return BuildOutcome::NotCreated;
        built = kuv::createCafeSchema(db, error) && fillFirstRows(db, passwordHash, ratePerHour, error);
    }
    kuv::closeDatabase(connection);
    return built ? BuildOutcome::Built : BuildOutcome::HalfMade;
}

// One table of the layout is enough for a yes, so a database that holds only part of a café is
// refused too.
bool holdsCafeTables(const QSqlDatabase &db)
{
    for (const kuv::CafeTable &table : kuv::cafeLayout()) {
        if (kuv::tableExists(db, table.name))
            return true;
    }
    return false;
}

// The database on the PostgreSQL server exists already (its owner makes it); the tables go
// into it only while it holds none of ours, and go again when the first rows fail.
BuildOutcome buildOnPostgres(const QString &address, const QString &programFolder,
                             const QString &passwordHash, const QString &ratePerHour,
                             QString *error)
{
    const QString connection = newConnectionName();
    // Stays NotCreated when the database cannot be opened, when it already holds café tables or
    // when the layout fails. Nothing is dropped then, which in the second case protects the tables
    // of an existing café.
    BuildOutcome outcome = BuildOutcome::NotCreated;
    {
        const QSqlDatabase db = kuv::openCafeDatabase(connection, address, programFolder, error);
        if (db.isValid() && holdsCafeTables(db))
            *error = QStringLiteral("Database %1 already holds café tables; it was left as it is")
                         .arg(address);
        else if (db.isValid() && kuv::createCafeSchema(db, error))
            outcome = fillFirstRows(db, passwordHash, ratePerHour, error) ? BuildOutcome::Built
                                                             : BuildOutcome::HalfMade;
        // The drop needs the connection, so it happens before the block ends.
        if (outcome == BuildOutcome::HalfMade)
            kuv::dropCafeSchema(db);
    }
    kuv::closeDatabase(connection);
    return outcome;
}

void removeDatabaseFiles(const QString &path)
{
    // SQLite keeps its write-ahead log, shared memory and rollback journal beside the database:
    // for kuv.db these are kuv.db-wal, kuv.db-shm and kuv.db-journal. One left behind could be
    // taken for part of a later database of the same name. Removing a file that does not exist
    // merely returns false, which is ignored.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

bool ratePerHourValid(const QString &text)
{
    bool ok = false;
    const double rate = text.trimmed().toDouble(&ok);
    return ok && rate >= 0 && rate <= MOST_RATE_PER_HOUR;
}

QString generatePassword()
{
    static const QString ALPHABET =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    // system() draws from the operating system's secure generator. The alphabet has 24 capitals,
    // 25 small letters and 8 digits, so bounded(57) gives an index from 0 to 56, which is always
    // inside it.
    for (int i = 0; i < GENERATED_PASSWORD_LENGTH; ++i)
        password += ALPHABET.at(QRandomGenerator::system()->bounded(int(ALPHABET.size())));
    return password;
}

CreateResult createCafeDatabase(const QString &programFolder,
                                const std::optional<QString> &adminPassword,
                                const QString &ratePerHour)
{
    QString error;
    if (!ratePerHourValid(ratePerHour))
        return failure(QStringLiteral("The rate per hour must be a number from 0 to 32767, "
                                      "like 20 or 25.50: %1").arg(ratePerHour));
    const QString iniPath = QDir(programFolder).filePath(QLatin1String(VAR_INI));
    // Noted before anything is written, because it later decides whether var.ini is this run's to
    // write and to remove.
    const bool iniMissing = !QFileInfo::exists(iniPath);
    const QString path = databasePathFromVarIni(programFolder, iniPath, &error);
    if (path.isEmpty())
        return failure(error);
    const bool onPostgres = kuv::isPostgresAddress(path);
    // For PostgreSQL, path is an address and not a file; the matching test there is
    // holdsCafeTables(), made once connected.
    if (!onPostgres && QFileInfo::exists(path))
        return failure(QStringLiteral("Database %1 already exists; it was left as it is").arg(path));

    // A password is generated only when none was passed. One made of spaces trims to nothing and
    // is refused below, not replaced.
    const QString password = adminPassword ? adminPassword->trimmed() : generatePassword();
    if (password.isEmpty())
        return failure(QStringLiteral("The admin password must not be empty"));
    const QString passwordHash = hashPassword(password);
    if (passwordHash.isEmpty())
        return failure(QStringLiteral("Cannot hash the admin password"));

    // A new café's folder is made when it does not exist yet; a failed run takes it back.
    const bool folderMissing = !QFileInfo::exists(programFolder);
    if (folderMissing && !QDir().mkpath(programFolder))
        return failure(QStringLiteral("Cannot create the folder %1").arg(programFolder));
    const auto takeFolderBack = [&] {
        // rmdir() removes only an empty folder, so anything else put there meanwhile is kept.
        if (folderMissing)
            QDir().rmdir(programFolder);
    };
    // var.ini is written only once nothing else stands in the way, and taken back with a
    // failed database, so a refused run leaves the folder as it was.
    if (iniMissing && !writeDefaultVarIni(iniPath, &error)) {
        takeFolderBack();
        return failure(error);
    }
    // The check above accepts surrounding spaces, so the rate is trimmed before it is stored: "
    // 25.50 " is saved as 25.50.
    const BuildOutcome outcome = onPostgres
        ? buildOnPostgres(path, programFolder, passwordHash, ratePerHour.trimmed(), &error)
        : buildDatabase(path, passwordHash, ratePerHour.trimmed(), &error);
    if (outcome != BuildOutcome::Built) {
        if (outcome == BuildOutcome::HalfMade && !onPostgres)
            removeDatabaseFiles(path);
        if (iniMissing)
            QFile::remove(iniPath);
        // Comes after var.ini is removed, since a folder that still holds it could not be taken
        // away.
        takeFolderBack();
        return failure(error);
    }
    // The password is handed back only when it was generated here. The database stores just its
    // hash, so this result is the caller's one chance to show it.
    return CreateResult{true, QStringLiteral("Created café database %1").arg(path), path,
                        adminPassword ? QString() : password};
}

} // namespace kuvupgrade
