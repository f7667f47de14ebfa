#pragma once

#include <QMetaType>
#include <QString>

namespace kuv {

// What a console login grants. Only the chief administrator ("admin", whatever its letter
// case and surrounding spaces) may edit station names and addresses, global variables,
// rates, charge descriptions, members, the account database setting and the administrators,
// and purge the usage records; everybody else sees those controls disabled. Each console
// panel applies a login's rights to its own controls.

// Whether an inventory database is in use: the charge descriptions then come from it and
// the login leaves their grid alone.
enum class InventoryUse { None, InUse };

enum class AdminRank { Chief, Other };

class ConsoleRights
{
public:
    static inline const QString CHIEF_ADMINISTRATOR = QStringLiteral("admin");

    ConsoleRights() = default;
    explicit ConsoleRights(AdminRank rank) : m_rank(rank) {}

    // The chief administrator test: the name trimmed and lower-cased is "admin". Unlike the
    // login's own check of name and password, it ignores letter case.
    static bool isChiefAdministrator(const QString &userName)
    {
        return userName.trimmed().toLower() == CHIEF_ADMINISTRATOR;
    }

    static ConsoleRights forUserName(const QString &userName)
    {
        return ConsoleRights(isChiefAdministrator(userName) ? AdminRank::Chief : AdminRank::Other);
    }

    AdminRank rank() const { return m_rank; }
    bool isChief() const { return m_rank == AdminRank::Chief; }

    bool stationNameAndAddressEditable() const { return isChief(); }
    bool stationRowEditing() const { return isChief(); }

    friend bool operator==(const ConsoleRights &, const ConsoleRights &) = default;

private:
    AdminRank m_rank = AdminRank::Other;
};

} // namespace kuv

Q_DECLARE_METATYPE(kuv::ConsoleRights)
