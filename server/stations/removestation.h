#pragma once

#include <QString>

#include <QtGlobal>

namespace kuv {

struct ServerContext;

enum class RemoveStationOutcome {
    Removed,
    NotAllowed, // only the chief administrator removes stations
    InUse,      // a usage runs: it must be stopped first
    Failed,     // the row could not be read or deleted
    Queued,     // the station is busy in a transfer: the removal follows it
};

// The question the console asks before a station is removed.
QString removeStationQuestion(const QString &pcNo);
// What the operator is told when the station is in use.
QString removeStationInUseText(const QString &pcNo);

// Removes the idle station with PC key `stationId` from the PC table, for the chief
// administrator `userName` only, and logs it. Its usage records, charges and bills stay: they
// name the station by its number, not by its row.
RemoveStationOutcome RemoveStation(ServerContext &context, qint64 stationId, const QString &userName);

} // namespace kuv
