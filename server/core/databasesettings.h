#pragma once

#include <QString>

class ctlReg;

namespace kuv {

// Which of the two optional databases a setting, a connection or a frame belongs to. The
// account database holds MEMBERS; the inventory database holds the item master and journal.
enum class OptionalDatabase { Account, Inventory };

// The kinds offered in the Database Configuration tab, by their index in the kind list.
inline constexpr int DATABASE_KIND_NONE = -1;
inline constexpr int DATABASE_KIND_NATIVE = 0; // an SQLite file; the name is its path
inline constexpr int DATABASE_KIND_ODBC = 1;   // a unixODBC data source; the name is the DSN
inline constexpr int DATABASE_KIND_COUNT = 2;

// The connection settings of one optional database as kept in the registry store under
// HKEY_LOCAL_MACHINE "Software\ZOPServer". The texts are kept as typed, untrimmed.
// The password has to stay retrievable to log in to the data source, so it is kept in the
// store (a file readable by its owner only); it is never logged or shown in clear.
struct DatabaseSettings {
    int kindIndex = DATABASE_KIND_NATIVE;
    QString name;
    QString login;
    QString password;

    bool operator==(const DatabaseSettings &) const = default;
};

// The registry value names of one optional database, in the order they are written.
struct DatabaseSettingNames {
    QString kind;
    QString name;
    QString login;
    QString password;
};

DatabaseSettingNames databaseSettingNames(OptionalDatabase which);

// The kind index as stored: the number's text with one leading blank for zero and positive
// numbers (" 0", " 1"), "-1" for no chosen kind.
QString kindIndexText(int kindIndex);

// The kind index a stored text stands for: its leading number, blanks ignored; a missing or
// empty value is 0 ("Native"). A number that names no item of the kind list reads as
// DATABASE_KIND_NONE (no item chosen).
int kindIndexFromText(const QString &text);

DatabaseSettings readDatabaseSettings(const ctlReg &registry, OptionalDatabase which);

// Writes kind, name, login and password, in this order.
void saveDatabaseSettings(ctlReg &registry, OptionalDatabase which,
                          const DatabaseSettings &settings);

} // namespace kuv
