#pragma once

#include "server/reports/reportcontent.h"
#include "server/reports/reportprogress.h"

#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

namespace kuv {

// An A4 page with margins of 15 mm, upright or across.
QPageLayout reportPageLayout(QPageLayout::Orientation orientation);

// Prints a report page by page (see ReportPages) onto a printer or a PDF writer, inside the
// device's margins; `progress` hears of every page drawn and may stop the printing between
// two pages. False, with *error set, when the device cannot be painted on or the printing was
// stopped (REPORT_CANCELLED).
bool printReport(const ReportContent &report, QPagedPaintDevice *device, QString *error = nullptr,
                 ReportProgress *progress = nullptr);

} // namespace kuv
