#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// What a console login grants. Only the chief administrator ("admin", whatever its letter
// case and surrounding spaces) may edit station names and addresses, global variables,
// rates, charge descriptions, members, the account database setting and the administrators,
// and purge the usage records; everybody else sees those controls disabled.

// Whether an inventory database is in use: the charge descriptions then come from it and
// the login leaves their grid alone.
enum class InventoryUse { None, InUse };

enum class AdminRank { Chief, Other };

// One control that the rights switch on for the chief administrator and off for everybody
// else, found in the console by objectName. A frame may instead be found by its title,
// since frames are known to the operator by their captions.
struct ConsoleElement {
    enum class When { Always, WithoutInventory };

    QString objectName;
    QString frameTitle; // empty for controls that are not frames
    When when = When::Always;
};

class ConsoleRights
{
public:
    static inline const QString CHIEF_ADMINISTRATOR = QStringLiteral("admin");

    // The station grid: its columns 0 ("Computer Name") and 1 ("IP Address") and its
    // grid-wide row editing follow the rights through the hook described in
    // consolerightsapplier.h.
    static inline const QString STATION_GRID = QStringLiteral("grdPCLoginGrid");
    static inline const QList<int> STATION_GRID_NAME_COLUMNS = {0, 1};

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

    // Every element of the rights table besides the station grid, in the order the login
    // sets them.
    static const QList<ConsoleElement> &elements()
    {
        static const QList<ConsoleElement> list = {
            {QStringLiteral("grdGlobalVar"), {}, ConsoleElement::When::Always},
            {QStringLiteral("grdOthersDesc"), {}, ConsoleElement::When::WithoutInventory},
            {QStringLiteral("DataGridRates"), {}, ConsoleElement::When::Always},
            {QStringLiteral("DataGridRateSchedule"), {}, ConsoleElement::When::Always},
            {QStringLiteral("TicketsPanel"), {}, ConsoleElement::When::Always},
            {QStringLiteral("fraAccountRecords"), QStringLiteral("Account Records"),
             ConsoleElement::When::Always},
            {QStringLiteral("fraAccountDatabaseSetting"),
             QStringLiteral("Account Database Setting :"), ConsoleElement::When::Always},
            {QStringLiteral("cmdPurge"), {}, ConsoleElement::When::Always},
            {QStringLiteral("grdUsersGrid"), {}, ConsoleElement::When::Always},
        };
        return list;
    }

    // Whether the login sets this element at all with the given inventory use.
    static bool governs(const ConsoleElement &element, InventoryUse inventory)
    {
        return element.when == ConsoleElement::When::Always || inventory == InventoryUse::None;
    }

    // Every element the rights govern is enabled for the chief and disabled otherwise.
    bool enables(const ConsoleElement &) const { return isChief(); }

    friend bool operator==(const ConsoleRights &, const ConsoleRights &) = default;

private:
    AdminRank m_rank = AdminRank::Other;
};

Q_DECLARE_METATYPE(ConsoleRights)
