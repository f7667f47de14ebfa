#pragma once

#include <QDate>
#include <QDateTime>

namespace kuv {

// Which rows the paid filter of the Reports tab lets through.
enum class PaidFilter { Paid, NotPaid, All };

enum class Membership { Everyone, NonMembersOnly };

// The rows a report counts: START within one day or one month of one year, paid or not,
// members' usage or not.
struct ReportFilter {
    QDateTime from; // first moment counted
    QDateTime until; // first moment no longer counted
    PaidFilter paid = PaidFilter::All;
    Membership members = Membership::Everyone;

    // The whole day of `date`, or the whole month of `date` in the year of `date`.
    static ReportFilter dayOf(const QDate &date);
    static ReportFilter monthOf(const QDate &date);
};

} // namespace kuv
