#pragma once

#include "server/reports/reportcontent.h"
#include "server/reports/reportprogress.h"

#include <QString>

class QIODevice;

namespace kuv {

// Writes a report as a PDF on the report's pages (see printReport), with the report's title
// as the PDF's title, to `out` or to the file `path` (replaced whole, or left as it was).
// False, with *error set, when it cannot be written or `progress` stopped it.
bool writeReportPdf(const ReportContent &report, QIODevice *out, QString *error = nullptr,
                    ReportProgress *progress = nullptr);
bool writeReportPdf(const ReportContent &report, const QString &path, QString *error = nullptr,
                    ReportProgress *progress = nullptr);

} // namespace kuv
