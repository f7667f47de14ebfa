/*
 * Writes a report as a PDF: one overload sets up the PDF writer and leaves the pages to
 * printReport(), the other puts a file around it.
 */
#include "server/reports/reportpdf.h"

#include "server/reports/reportpages.h"
#include "server/reports/reportprinting.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace kuv {

bool writeReportPdf(const ReportContent &report, QIODevice *out, QString *error, ReportProgress *progress)
{
    QPdfWriter writer(out);
    // Set before painting, as printReport() takes the page's size from the writer.
    writer.setPageLayout(reportPageLayout(pageOrientation(report.definition())));
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("KUV"));
    return printReport(report, &writer, error, progress);
}

bool writeReportPdf(const ReportContent &report, const QString &path, QString *error, ReportProgress *progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Without a commit QSaveFile discards what was written and the old file stays.
    if (!writeReportPdf(report, &file, error, progress))
        return false;
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kuv
