/*
 * Turns the setting's text into either a flag for every station or a list of trimmed items, and
 * matches a station's address and names against it.
 */
#include "server/comms/unsignedstations.h"

namespace kuv {

UnsignedStations UnsignedStations::parse(const QString &value)
{
    UnsignedStations stations;
    const QString trimmed = value.trimmed();
    if (trimmed == QLatin1String("1")) {
        stations.m_all = true;
        return stations;
    }
    for (const QString &item : trimmed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Blank items are dropped, so " , PC1," yields PC1 alone and a station with a blank name
        // matches nothing.
        if (!item.trimmed().isEmpty())
            stations.m_items.append(item.trimmed());
    }
    return stations;
}

bool UnsignedStations::allows(const QString &ip, const QStringList &pcNos) const
{
    if (m_all)
        return true;
    for (const QString &item : m_items) {
        // The address must match exactly as text; names are compared without regard to case.
        if (item == ip.trimmed())
            return true;
        for (const QString &name : pcNos) {
            if (item.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace kuv
