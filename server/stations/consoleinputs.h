#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kuv {

// The minute kind `CombAdditional`: whether the minutes box holds paid or free minutes.
enum class MinuteKind {
    Additional = 0, // "Additional Minutes :"
    Free = 1,       // "Free Minutes :"
};

// Whether the usage record of a stop is paid at once: set only while a quick bill stops the
// station it has just been paid for.
enum class BillPaid { No, Yes };

// A write that pays for the usage being ended, made in the same transaction as its usage
// record: the quick bill's cash record. False with *error set when it fails, and then nothing
// of the usage record is written either.
using UsageSettlement = std::function<bool(const QSqlDatabase &cafe, QString *error)>;

// What the console shows at the moment a station operation runs. The console's widgets fill
// it; the web console fills it from its own page, so both run the same operations.
struct ConsoleInputs {
    QString minutesBox = QStringLiteral("0"); // `txtAddMinutes`, read by its leading number
    MinuteKind minuteKind = MinuteKind::Additional;
    QString defaultRate; // `txtRatePerHour`, the fallback rate of a station that has none
    QString userName;    // the logged-in administrator; blank counts as "SYSTEM"
    BillPaid billPaid = BillPaid::No;
    UsageSettlement settlement; // empty but for the quick bill
};

} // namespace kuv
