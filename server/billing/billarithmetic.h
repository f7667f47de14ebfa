#pragma once

#include "server/billing/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace kuv {

// The sums of a bill.
namespace BillArithmetic {

// A list's total as the bill shows it: starting at 0, after every row the running total
// becomes the whole amount nearest to running total + row amount, halves to even. So the
// amounts 12.50 and 7.50 give 12 after the first row and 20 after the second. Nothing when
// a sum leaves the range of Money.
std::optional<Money> runningWholeTotal(const QList<Money> &amounts);

// The same of amounts as the tables hold them; nothing when one is out of Money's range.
std::optional<Money> runningWholeTotalOf(const QList<double> &amounts);

// The change (positive) or the balance still owed (negative): advance payment + cash
// received − bill total. Nothing when the result leaves the range of Money.
std::optional<Money> changeOrBalance(Money advancePayment, Money cashReceived, Money total);

// What the console says when a bill with something owed is opened: "PC01! Total bill is..
// one hundred and twenty five ." (the words end in a blank, so one stands before the stop).
QString billAnnouncement(const QString &stationNumber, Money total);

} // namespace BillArithmetic

} // namespace kuv
