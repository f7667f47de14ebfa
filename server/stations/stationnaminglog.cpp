/*
 * Words the activity log's lines for a new station and for the differences between two states of
 * its row; when neither name nor address differs, nothing is logged.
 */
#include "server/stations/stationnaminglog.h"

#include "server/core/activitylog.h"

namespace kuv {

void logStationAdded(ActivityLog &log, const PcRow &added)
{
    const QString ip = added.ip.trimmed();
    log.LogWindow(QStringLiteral("Add station -> ") + added.pcNo.trimmed()
                  + (ip.isEmpty() ? QString() : QStringLiteral(" ") + ip));
}

void logStationNaming(ActivityLog &log, const PcRow &before, const PcRow &after)
{
    if (before.pcNo != after.pcNo)
        log.LogWindow(QStringLiteral("Rename station -> ") + before.pcNo.trimmed()
                      + QStringLiteral(" to ") + after.pcNo.trimmed());
    // The station goes by its new name here, since a rename has been logged just above.
    if (before.ip != after.ip)
        log.LogWindow(QStringLiteral("Station address -> ") + after.pcNo.trimmed()
                      + QStringLiteral(" ") + before.ip.trimmed() + QStringLiteral(" to ")
                      + after.ip.trimmed());
}

} // namespace kuv
