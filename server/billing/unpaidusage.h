#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// A usage record that a bill still has to settle: an anonymous usage of the station, not
// yet paid. Members' usage is prepaid time and never part of a bill.
struct UnpaidUsage {
    qint64 id = 0;
    QDateTime start;
    double usedMins = 0;
    double pauseMin = 0;
    Money amount;
    bool paid = false;
    Money ratePerMinute; // RATEPERMINS
    bool mixedRate = false;   // RATENOTE "mixed": charged at more than one rate
};

namespace UnpaidUsageRecords {

// The station's unpaid anonymous usage records, oldest record first. Nothing with *error
// set when the table cannot be read.
std::optional<QList<UnpaidUsage>> read(const QSqlDatabase &cafe, const QString &stationNumber,
                                       QString *error = nullptr);

// Marks one usage record paid.
bool markPaid(const QSqlDatabase &cafe, qint64 id, QString *error = nullptr);

} // namespace UnpaidUsageRecords

} // namespace kuv
