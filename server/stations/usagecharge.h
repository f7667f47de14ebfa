#pragma once

#include "common/money.h"
#include "server/stations/chargeterms.h"
#include "server/stations/pcrow.h"

#include <QDateTime>

#include <optional>

namespace kuv {

// The charge of a usage that ends: how many minutes are charged and what they cost.
struct UsageCharge {
    double usedMinutes = 0; // USEDMINS: whole minutes, paused minutes deducted
    Money hourlyRate;       // r: the whole-number rate per hour the amount uses
    Money ratePerMinute;    // RATEPERMINS: r / 60, or the amount per minute at mixed rates
    Money amount;           // AMOUNT, to the ten-thousandth
    bool mixedRate = false; // the minutes were charged at more than one rate

    // The text that stands for the rate where more than one applied.
    static inline const QString MIXED = QStringLiteral("mixed");
};

// The charging rule, the one every figure of a usage's cost comes from: the usage record,
// the console's current bill, the web pages, the API and the quick bill.
//
// A usage that ran beyond its paid minutes (into its free minutes or past its end) is charged
// its bought minutes SETMIN, otherwise its used minutes; rounded to whole minutes, halves to
// even. Nothing is charged (no usage record) when that gives no minute and no free minute
// was used. The paused minutes are deducted (never below 0). The rates are those of
// ratesForStation. Up to the minimum percent of an hour costs that percent of the hourly
// rate; above it the minutes are charged one by one. Amounts are worked out in whole
// ten-thousandths, rounded once, halves to even.
//
// With a rate schedule, the charged minutes are laid out from the instant the usage began,
// minute by minute in real time, the minutes of the usage's pauses skipped; each is charged
// at the rate of the schedule's period in force at its beginning (by the local wall clock at
// that instant), or the station's rate outside every period. The minimum charge is that
// percent of the rate of the first minute. Without a schedule, or with a single rate
// applying, the charge is exactly the one without.
std::optional<UsageCharge> chargeUsage(const PcRow &row, const ChargeTerms &terms);

// RATEPERMINS as the usage record stores it: a number column, r / 60 as it is (20 an hour is
// 0.333...), or the amount per charged minute at mixed rates; only ever shown, never summed.
double ratePerMinuteColumn(const UsageCharge &charge);

// What a stop of the usage in `row` would charge now: the amount of chargeUsage, 0 when
// nothing would be charged or the station is idle.
Money chargeSoFar(const PcRow &row, const ChargeTerms &terms);

// The instant the usage in `row` began, shown in START's own zone: the instant the usage
// keeps while START names it (one of the two runs of a repeated hour), else START itself.
QDateTime usageBegan(const PcRow &row);

} // namespace kuv
