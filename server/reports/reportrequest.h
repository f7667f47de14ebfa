#pragma once

#include "server/reports/reportdefinition.h"
#include "server/core/reportfilter.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

// The two lists of the Reports tab.
enum class ReportPeriod { Daily, Monthly };

// One view of a report: which layout, which rows, and the texts it is shown with.
struct ReportRequest {
    ReportLayoutId layout = ReportLayoutId::PrtDay;
    ReportFilter filter;
    QString title; // the report header
    QString caption; // the report window's caption
};

// The entries of a list, in index order.
QStringList reportNames(ReportPeriod period);

// The report behind entry `index` of a list for the calendar date `date`, the paid filter
// `paid` and the dates written as `locale` writes them; nothing for an index off the list.
// A daily report counts the calendar's day, a monthly report the calendar's month, each of
// the calendar's own year only.
std::optional<ReportRequest> reportRequest(ReportPeriod period, int index, PaidFilter paid,
                                           const QDate &date, const QLocale &locale);

} // namespace kuv
