#pragma once

#include "server/reports/reportcontent.h"
#include "server/shifts/shift.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kuv {

// The shift report as the income reports print it: one group per shift, headed by who and
// when, with the shift's cash records (saved bills and ticket sales) and then its float,
// cash taken, change given, expected and counted cash and the difference; the sums are
// those of the cash records.
ReportContent shiftReport(const QList<ShiftAccount> &shifts, const QString &title);

// "SHIFT REPORT " + the shift's number, and "SHIFT REPORT FOR " + the day.
QString shiftReportTitle(const Shift &shift);
QString dayShiftReportTitle(const QDate &day);

// The group key of a shift: its number, administrator and times.
QString shiftHeading(const Shift &shift);

} // namespace kuv
