/*
 * Builds half-open spans between local midnights, so that any day of January 2023 gives 1 January
 * 00:00 up to 1 February 00:00.
 */
#include "server/core/reportfilter.h"

namespace kuv {

namespace {

QDateTime midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

} // namespace

ReportFilter ReportFilter::dayOf(const QDate &date)
{
    return ReportFilter{midnight(date), midnight(date.addDays(1))};
}

ReportFilter ReportFilter::monthOf(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    return ReportFilter{midnight(first), midnight(first.addMonths(1))};
}

} // namespace kuv
