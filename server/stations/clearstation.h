#pragma once

#include "server/stations/pcrow.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// What ends a station's usage in its row: START and PAUSEDT null, every counter and the
// rate 0, MEMBER empty, MEMBERFLAG 0, STATUS `status`. The station is idle afterwards. Its
// advance payment ADVPAY stays: it waits for the bill that uses it (settled when that bill
// is saved), whatever ended the usage.
PcFields clearedStationFields(const QString &status);

// Writes the cleared fields into the row with key `id`.
bool ClearStation(const QSqlDatabase &cafe, qint64 id, const QString &status,
                  QString *error = nullptr);

} // namespace kuv
