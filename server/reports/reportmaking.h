#pragma once

#include "server/reports/reportcontent.h"
#include "server/reports/reportprogress.h"
#include "server/reports/reportrequest.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// The work of a report job, on the calling thread: `progress` hears of the rows read and the
// pages drawn and may stop either.

// Reads a report from `db`. Nothing, with *error set, when it cannot be read.
std::optional<ReportContent> readReportContent(const QSqlDatabase &db, const ReportRequest &request,
                                               QString *error, ReportProgress *progress = nullptr);

// Reads a report from `db` and lays it out as a PDF. Empty, with *error set, when it cannot
// be read or written.
QByteArray makeReportPdf(const QSqlDatabase &db, const ReportRequest &request, QString *error,
                         ReportProgress *progress = nullptr);

} // namespace kuv
