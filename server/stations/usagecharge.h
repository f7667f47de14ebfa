#pragma once

#include "server/stations/pcrow.h"
#include "server/stations/rateschedule.h"

#include <optional>

namespace kuv {

// The charge of a usage that ends: how many minutes are charged and what they cost.
struct UsageCharge {
    double usedMinutes = 0;  // USEDMINS: whole minutes, paused minutes deducted
    double hourlyRate = 0;   // r: the whole-number rate per hour the amount uses
    double ratePerMinute = 0; // RATEPERMINS: r / 60
    double amount = 0;       // AMOUNT, before it is stored as currency
    bool mixedRate = false;  // the minutes were charged at more than one rate

    // The text that stands for the rate where more than one applied.
    static inline const QString MIXED = QStringLiteral("mixed");
};

// The charging rule. A usage that ran beyond its paid minutes (into its free minutes or past
// its end) is charged its bought minutes SETMIN, otherwise its used minutes; rounded to whole
// minutes, halves to even. Nothing is charged (no usage record) when that gives no minute
// and no free minute was used. The paused minutes are deducted (never below 0). The rate is
// the station's own, or the default rate field's when the station has none, as a whole
// number. Up to `minimumPercent` percent of an hour costs that percent of the hourly rate;
// above it the minutes are charged one by one.
//
// With a rate schedule, the charged minutes are laid out from START on, minute by minute in
// real time, the minutes of the usage's pauses skipped; each is charged at the rate of the
// schedule's period in force at its beginning (local time), or the station's rate outside
// every period. The minutes of each rate cost as above, and their sum is the amount; the
// minimum charge is that percent of the rate of the first minute. Without a schedule, or with
// a single rate applying, the charge is exactly the one without.
std::optional<UsageCharge> chargeUsage(const PcRow &row, double minimumPercent,
                                       double defaultRate,
                                       const RateSchedule &schedule = RateSchedule());

} // namespace kuv
