/*
 * Picks the database engine from the form of the location: a PostgreSQL address is parsed and
 * opened with a password, anything else is opened as a SQLite file. openCafeDatabase looks up the
 * password, then hands over to openDatabaseAt.
 */
#include "server/core/db/cafedatabaseopener.h"

#include "common/ctlreg.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/postgresaddress.h"
#include "server/core/db/serverregistry.h"

namespace kuv {

QSqlDatabase openDatabaseAt(const QString &connectionName, const QString &location,
                            const QString &password, QString *error)
{
    if (!isPostgresAddress(location))
        return openSqliteDatabase(connectionName, location, error);
    const Result<PostgresAddress> address = parsePostgresAddress(location);
    if (!succeeded(address, error))
        return QSqlDatabase();
    return openPostgresDatabase(connectionName, *address, password, error);
}

QSqlDatabase openCafeDatabase(const QString &connectionName, const QString &location,
                              const QString &programFolder, QString *error)
{
    QString password;
    // A file location skips the registry; its password stays empty and openDatabaseAt does not use
    // it.
    if (isPostgresAddress(location)) {
        const ctlReg registry(ctlReg::defaultFilePath(programFolder));
        password = ServerRegistry::read(registry, CAFE_DATABASE_PASSWORD_VALUE);
    }
    return openDatabaseAt(connectionName, location, password, error);
}

} // namespace kuv
