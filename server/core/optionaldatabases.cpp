#include "server/core/optionaldatabases.h"

#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/prompter.h"

#include <QLoggingCategory>

#include <exception>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "kuv.database")

struct OptionalDatabaseTraits {
    QString connectionName;
    QString failureMessage;
};

OptionalDatabaseTraits traitsOf(OptionalDatabase which)
{
    if (which == OptionalDatabase::Account)
        return {ACCOUNT_CONNECTION_NAME, QStringLiteral("Error Loading Account Database!")};
    return {INVENTORY_CONNECTION_NAME, QStringLiteral("Error Loading Inventory Database!")};
}

QSqlDatabase openConfigured(const QString &connectionName, const DatabaseSettings &settings,
                            QString *error)
{
    // A "Native" name is a file, or the address of a database on a PostgreSQL server that
    // several branches share.
    if (settings.kindIndex == DATABASE_KIND_NATIVE)
        return openDatabaseAt(connectionName, settings.name, settings.password, error);
    return openOdbcDatabase(connectionName, settings.name, settings.login, settings.password,
                            error);
}

// Any failure of the open, an exception from a driver included, ends as a connection that is
// not open: the café database then serves and the server starts all the same.
bool tryOpen(const QString &connectionName, const DatabaseSettings &settings,
             QSqlDatabase *opened)
{
    QString error;
    try {
        *opened = openConfigured(connectionName, settings, &error);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown failure");
    }
    if (opened->isValid() && opened->isOpen())
        return true;
    // Driver messages name the file or data source and the login, never the password.
    qCWarning(lcDatabase).noquote() << "Cannot open" << connectionName << ":" << error;
    // A failed open has already given up its connection name (or never took it).
    *opened = QSqlDatabase();
    return false;
}

OpenedDatabase openOptional(OptionalDatabase which, const DatabaseSettings &settings,
                            const QSqlDatabase &cafe, Prompter &prompter)
{
    if (settings.name.trimmed().isEmpty())
        return {cafe, DatabaseSource::Cafe};

    const OptionalDatabaseTraits traits = traitsOf(which);
    QSqlDatabase own;
    if (tryOpen(traits.connectionName, settings, &own))
        return {own, DatabaseSource::Own};

    prompter.tell(traits.failureMessage, QString(), Prompter::Icon::Critical);
    return {cafe, DatabaseSource::Cafe};
}

} // namespace

OpenedDatabase openAccountDatabase(const DatabaseSettings &settings, const QSqlDatabase &cafe,
                                   Prompter &prompter)
{
    return openOptional(OptionalDatabase::Account, settings, cafe, prompter);
}

OpenedDatabase openInventoryDatabase(const DatabaseSettings &settings, const QSqlDatabase &cafe,
                                     Prompter &prompter)
{
    return openOptional(OptionalDatabase::Inventory, settings, cafe, prompter);
}

} // namespace kuv
