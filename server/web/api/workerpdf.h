#pragma once

#include "common/result.h"
#include "server/reports/reportcontent.h"
#include "server/web/api/httpresponse.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kuv {

// Reads a report's content on a report worker, given the worker's own connection (an invalid
// one for content read beforehand).
using ReportRead = std::function<Result<ReportContent>(const QSqlDatabase &db)>;

// Answers with the report `read` gives, laid out as a PDF on a report worker, so the event
// loop serves everything else meanwhile. `cafe`: the database the worker connects to; none
// when `read` needs no database. The job, named `name` in the log, ends with `owner`.
void replyWithWorkerPdf(const std::optional<QSqlDatabase> &cafe, ReportRead read, const QString &name,
                        QObject &owner, const HttpReply &reply);

} // namespace kuv
