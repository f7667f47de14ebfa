/*
 * Chains the steps of a report: read its rows, then write them as a PDF into memory. Both steps
 * get the same error and progress, so the caller sees the reason of whichever failed or was
 * stopped.
 */
#include "server/reports/reportmaking.h"

#include "server/reports/reportpdf.h"
#include "server/reports/reportquery.h"

#include <QBuffer>

namespace kuv {

std::optional<ReportContent> readReportContent(const QSqlDatabase &db, const ReportRequest &request,
                                               QString *error, ReportProgress *progress)
{
    std::optional<ReportData> data = readReport(db, reportDefinition(request.layout), request.filter,
                                                error, progress);
    if (!data)
        return std::nullopt;
    // The rows are moved, not copied, as there may be many.
    return ReportContent{request.layout, request.title, std::move(*data)};
}

QByteArray makeReportPdf(const QSqlDatabase &db, const ReportRequest &request, QString *error,
                         ReportProgress *progress)
{
    const std::optional<ReportContent> report = readReportContent(db, request, error, progress);
    if (!report)
        return {};
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // On failure the bytes already written are given up, so an empty result means failure.
    if (!writeReportPdf(*report, &buffer, error, progress))
        return {};
    return pdf;
}

} // namespace kuv
