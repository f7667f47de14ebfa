#include "server/web/api/workerpdf.h"

#include "server/reports/reportjob.h"
#include "server/reports/reportpdf.h"

#include <QBuffer>

#include <memory>

namespace kuv {

namespace {

QString writePdf(const ReportRead &read, const QSqlDatabase &db, ReportProgress &progress, HttpResponse *answer)
{
    const Result<ReportContent> report = read(db);
    if (!report)
        return report.error();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writeReportPdf(*report, &buffer, &error, &progress))
        return error;
    *answer = HttpResponse::file(QByteArrayLiteral("application/pdf"), bytes);
    return {};
}

} // namespace

void replyWithWorkerPdf(const std::optional<QSqlDatabase> &cafe, ReportRead read, const QString &name,
                        QObject &owner, const HttpReply &reply)
{
    auto answer = std::make_shared<HttpResponse>();
    ReportJob::Work work = [read = std::move(read), answer](const QSqlDatabase &db, ReportProgress &progress) {
        return writePdf(read, db, progress, answer.get());
    };
    auto *job = cafe ? new ReportJob(*cafe, std::move(work), &owner) : new ReportJob(std::move(work), &owner);
    job->setObjectName(name);
    QObject::connect(job, &ReportJob::finished, job, [job, answer, reply](ReportJob::Outcome outcome, const QString &error) {
        job->deleteLater();
        if (outcome != ReportJob::Outcome::Done)
            return reply(HttpResponse::error(500, QStringLiteral("The report could not be made: ") + error));
        reply(*answer);
    });
    job->start();
}

} // namespace kuv
