#pragma once

#include "server/core/databasesettings.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

class Prompter;

// The connection names under which the optional databases are registered with QSqlDatabase.
inline const QString ACCOUNT_CONNECTION_NAME = QStringLiteral("kuv-account");
inline const QString INVENTORY_CONNECTION_NAME = QStringLiteral("kuv-inventory");

// Where an optional database's connection leads.
enum class DatabaseSource {
    Cafe, // not configured, or its open failed: the café connection serves in its place
    Own,  // its own database, opened from its settings
};

struct OpenedDatabase {
    QSqlDatabase connection; // always usable: the own connection or the café connection
    DatabaseSource source = DatabaseSource::Cafe;
};

// Opens the account database (MEMBERS) from its settings. A blank name (blanks only count as
// blank) means the café database holds the members, without any message. Kind "Native" opens
// the SQLite file at that path (a missing file is a failed open, nothing is created); any
// other kind opens the ODBC data source with login and password. A failed open shows
// "Error Loading Account Database!" and the café connection serves instead.
OpenedDatabase openAccountDatabase(const DatabaseSettings &settings, const QSqlDatabase &cafe,
                                   Prompter &prompter);

// The same for the inventory database, with "Error Loading Inventory Database!". The
// inventory module is in use only when the result's source is DatabaseSource::Own.
OpenedDatabase openInventoryDatabase(const DatabaseSettings &settings, const QSqlDatabase &cafe,
                                     Prompter &prompter);

inline bool inventoryInUse(const OpenedDatabase &inventory)
{
    return inventory.source == DatabaseSource::Own;
}

} // namespace kuv
