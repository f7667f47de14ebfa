#pragma once

#include <QString>
#include <QStringList>

namespace kuv {

// The global variable ALLOW_UNSIGNED_STATIONS of a keyed café: the stations it still hears
// unsigned while they wait for their key, by address or by name (PCNO), separated by ",";
// "1" still means every station, as it did before the list, for cafés set up that way.
// Nothing else (blank, "0") allows none.
class UnsignedStations
{
public:
    static UnsignedStations parse(const QString &value);

    // Whether the station at `ip`, whose rows carry the names `pcNos`, may speak unsigned.
    bool allows(const QString &ip, const QStringList &pcNos) const;
    bool allowsAll() const { return m_all; }

private:
    bool m_all = false;
    QStringList m_items;
};

} // namespace kuv
