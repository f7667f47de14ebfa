#pragma once

#include "common/money.h"
#include "server/billing/receipt.h"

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

// The plain sum of the amounts; nothing when it leaves the range of Money.
std::optional<Money> exactSum(const QList<Money> &amounts);

// The change (positive) or the balance still owed (negative): advance payment + cash
// received − bill total. Nothing when the result leaves the range of Money.
std::optional<Money> changeOrBalance(Money advancePayment, Money cashReceived, Money total);

// The bill's rounding as a line of its own, "Rounding" and the amount it added or took off
// ("-0.50"), appended only when it is not 0.
inline const QString ROUNDING_LINE = QStringLiteral("Rounding");
void appendRoundingLine(QList<ReceiptLine> &lines, Money rounding);

// What the operator is told when a bill whose amounts round to 0 is saved: its rows are paid.
QString settledAtNothingText(const QString &stationNumber);

// What the console says when a bill with something owed is opened: "PC01! Total bill is..
// one hundred and twenty five ." (the words end in a blank, so one stands before the stop).
QString billAnnouncement(const QString &stationNumber, Money total);

} // namespace BillArithmetic

} // namespace kuv
