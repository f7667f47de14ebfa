/*
 * Loads and stores the connection settings of either optional database through the same code; only
 * the set of value names differs. Names, login and password pass through unchanged, while the kind
 * is converted between index and text, and the two conversions must stay inverse to each other.
 */
#include "server/core/databasesettings.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/core/db/serverregistry.h"

namespace kuv {

DatabaseSettingNames databaseSettingNames(OptionalDatabase which)
{
    if (which == OptionalDatabase::Account)
        return {QStringLiteral("DatabaseType"), QStringLiteral("DatabaseName"),
                QStringLiteral("DatabaseLoginID"), QStringLiteral("DatabasePassword")};
    // Reached for every value other than Account, so a third database would need its own branch
    // above.
    return {QStringLiteral("InvtDatabaseType"), QStringLiteral("InvtDatabase"),
            QStringLiteral("InvtLogin"), QStringLiteral("InvtPassword")};
}

QString kindIndexText(int kindIndex)
{
    const QString digits = QString::number(kindIndex);
    return kindIndex < 0 ? digits : QLatin1Char(' ') + digits;
}

int kindIndexFromText(const QString &text)
{
    const double value = roundWhole(Val(text));
    // The range is checked while the value is still a double, because converting one too large for
    // an int is undefined. With two kinds, " 1" gives 1 while "2" and "-1" both give
    // DATABASE_KIND_NONE.
    if (value < 0 || value >= DATABASE_KIND_COUNT)
        return DATABASE_KIND_NONE;
    return static_cast<int>(value);
}

DatabaseSettings readDatabaseSettings(const ctlReg &registry, OptionalDatabase which)
{
    const DatabaseSettingNames names = databaseSettingNames(which);
    const auto get = [&](const QString &valueName) {
        return ServerRegistry::read(registry, valueName);
    };
    DatabaseSettings settings;
    // An index outside the kind list is already DATABASE_KIND_NONE here, so saving the settings
    // again stores "-1" in its place.
    settings.kindIndex = kindIndexFromText(get(names.kind));
    settings.name = get(names.name);
    settings.login = get(names.login);
    settings.password = get(names.password);
    return settings;
}

void saveDatabaseSettings(ctlReg &registry, OptionalDatabase which,
                          const DatabaseSettings &settings)
{
    const DatabaseSettingNames names = databaseSettingNames(which);
    ServerRegistry::write(registry, names.kind, kindIndexText(settings.kindIndex));
    ServerRegistry::write(registry, names.name, settings.name);
    ServerRegistry::write(registry, names.login, settings.login);
    ServerRegistry::write(registry, names.password, settings.password);
}

} // namespace kuv
