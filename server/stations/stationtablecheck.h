#pragma once

#include "server/stations/pcrow.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// The check that repairs the station table when the console starts.

// Fills what older rows may lack: a null MEMBERFLAG, RATEPERHOUR, SETMIN, FREEMIN or
// PAUSEMIN or ADVPAY becomes 0, an empty STATUS one space. An advance payment is kept: it
// waits for the station's next saved bill.
bool repairStationTable(const QSqlDatabase &cafe, QString *error = nullptr);

// What the check does with a station in use.
enum class CheckAction {
    Leave,      // nothing to do
    UpdateTime, // a usage that has counted minutes: brought up to date (or ended) at once
    Discard,    // bought minutes that do not add up with REMAIN: cleared, no usage record
};

CheckAction checkAction(const PcRow &row);

} // namespace kuv
