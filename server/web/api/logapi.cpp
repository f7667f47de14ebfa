/*
 * Serves the activity log and the income reports over HTTP. The log and the list of reports are
 * answered at once. A report request is first matched against the known names and its date, then
 * handed to a job that makes the PDF or a page's picture, and the reply goes out when the job
 * signals its end. List and lookup build the file name with the same slug function, so a listed
 * path leads back to its report.
 */
#include "server/web/api/logapi.h"

#include "server/core/servercontext.h"
#include "server/reports/reportimage.h"
#include "server/reports/reportjob.h"
#include "server/reports/reportmaking.h"
#include "server/reports/reportrequest.h"
#include "server/web/api/activityfeed.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace kuv {

namespace {

const QString PDF_SUFFIX = QStringLiteral(".pdf");

// "All Income Per Computer" is "all-income-per-computer".
QString slug(const QString &name)
{
    // The plus sign makes a run of other characters one hyphen, so "A & B" becomes "a-b". A
    // bracket at the end leaves a hyphen there too, which does no harm as both sides of the
    // comparison go through here.
    static const QRegularExpression NOT_WORD(QStringLiteral("[^a-z0-9]+"));
    return name.toLower().replace(NOT_WORD, QStringLiteral("-"));
}

HttpResponse logEntries(const ActivityFeed &feed, const ApiCall &call)
{
    const QString sinceText = call.request.query.queryItemValue(QStringLiteral("since"));
    bool ok = true;
    // Without a `since` the count starts from 0 and `ok` keeps its true. A text that is no number
    // also converts to 0, so `ok` is what tells the two apart.
    const qint64 since = sinceText.isEmpty() ? 0 : sinceText.toLongLong(&ok);
    if (!ok || since < 0)
        return HttpResponse::error(400, QStringLiteral("\"since\" must be a whole number from 0."));
    QJsonArray entries;
    for (const ActivityFeed::Numbered &numbered : feed.since(since))
        entries.append(QJsonObject{{QStringLiteral("n"), numbered.number},
                                   {QStringLiteral("at"), numbered.entry.at.toString(Qt::ISODate)},
                                   {QStringLiteral("message"), numbered.entry.message}});
    // A client can send `last` back as its next `since`, also when no entries came.
    return HttpResponse::json(QJsonObject{{QStringLiteral("last"), feed.last()},
                                          {QStringLiteral("entries"), entries}});
}

HttpResponse reportList()
{
    QJsonArray list;
    for (const ReportPeriod period : {ReportPeriod::Daily, ReportPeriod::Monthly}) {
        // The path carries no date; the caller has to add date= for a daily report or month= for a
        // monthly one.
        for (const QString &name : reportNames(period))
            list.append(QJsonObject{
                {QStringLiteral("name"), name},
                {QStringLiteral("period"), period == ReportPeriod::Daily ? QStringLiteral("daily")
                                                                         : QStringLiteral("monthly")},
                {QStringLiteral("path"), QStringLiteral("/api/v1/reports/") + slug(name) + PDF_SUFFIX}});
    }
    return HttpResponse::json(list);
}

// The period and calendar date a report's query asks for; nothing when it names neither a
// valid date nor a valid month.
std::optional<std::pair<ReportPeriod, QDate>> reportDate(const QUrlQuery &query)
{
    const QString day = query.queryItemValue(QStringLiteral("date"));
    const QString month = query.queryItemValue(QStringLiteral("month"));
    // Giving both date and month matches neither branch and is refused like giving none.
    if (!day.isEmpty() && month.isEmpty()) {
        const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return std::pair{ReportPeriod::Daily, date};
    }
    if (!month.isEmpty() && day.isEmpty()) {
        // The first of the month stands for the whole month: "2026-12" is read as 2026-12-01,
        // while "2026-13" gives an invalid date and falls through.
        const QDate date = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return std::pair{ReportPeriod::Monthly, date};
    }
    return std::nullopt;
}

// The report a PDF route names for the period of its query; nothing, with the answer to
// give, when it names none.
std::optional<ReportRequest> requestedReport(const ApiCall &call, HttpResponse *refusal)
{
    const QString file = call.param(0);
    const auto when = reportDate(call.request.query);
    if (!when) {
        *refusal = HttpResponse::error(400, QStringLiteral("Give date=YYYY-MM-DD or month=YYYY-MM."));
        return std::nullopt;
    }
    // The search covers the names of the asked period, so a daily report's name together with
    // month= ends in the 404 below unless a monthly report shares it.
    const QStringList names = reportNames(when->first);
    qsizetype index = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (slug(names.at(i)) + PDF_SUFFIX == file)
            index = i;
    }
    // The index is the name's place in reportNames() for the same period, so the two must be used
    // with the same `when->first`.
    auto request = index < 0 ? std::nullopt
                             : reportRequest(when->first, int(index), PaidFilter::All, when->second, QLocale());
    if (!request)
        *refusal = HttpResponse::error(404, QStringLiteral("There is no such report for that period."));
    return request;
}

// With format=png the answer is one page's picture (page=N, from 1) and the report's count of
// pages in X-Report-Pages, for the browsers that show no PDF inside a page; else the PDF.
struct ReportFormat {
    bool picture = false;
    int page = 0; // from 0
};

ReportFormat reportFormat(const QUrlQuery &query)
{
    ReportFormat format;
    format.picture = query.queryItemValue(QStringLiteral("format")) == QLatin1String("png");
    // A missing or unreadable page converts to 0 and is raised to 1, so it means the first page.
    // page=3 gives 2, and page=-5 gives 0.
    format.page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt()) - 1;
    return format;
}

// Made on the report job's thread: the PDF, or the page's picture.
QString makeAnswer(const QSqlDatabase &db, const ReportRequest &request, ReportFormat format,
                   ReportProgress &progress, const QByteArray &file, HttpResponse *answer)
{
    // The returned text is the reason of a failure; an empty one means that `answer` is filled in.
    QString error;
    if (!format.picture) {
        const QByteArray pdf = makeReportPdf(db, request, &error, &progress);
        *answer = HttpResponse::file(QByteArrayLiteral("application/pdf"), pdf);
        // The name has already matched a slug plus ".pdf", so it consists of a-z, 0-9, hyphens and
        // that suffix, and holds no quote that could end the field early.
        answer->headers.append({QByteArrayLiteral("Content-Disposition"), "inline; filename=\"" + file + '"'});
        return pdf.isEmpty() ? error : QString();
    }
    // Either step can fail: without content no page is drawn, and `error` then holds the reason
    // from the step that stopped.
    const std::optional<ReportContent> report = readReportContent(db, request, &error, &progress);
    const std::optional<ReportPageImage> page =
        report ? drawReportPage(*report, format.page, &error) : std::nullopt;
    if (!page)
        return error;
    *answer = HttpResponse::file(QByteArrayLiteral("image/png"), page->png);
    // The picture shows one page, so the count travels beside it for a viewer that wants to turn
    // pages.
    answer->headers.append({QByteArrayLiteral("X-Report-Pages"), QByteArray::number(page->pageCount)});
    return QString();
}

// The report is read and laid out by a report job; the answer follows when the job is done,
// and the event loop serves everything else meanwhile.
void reportPdf(const AdminApiServices &services, QObject &owner, const ApiCall &call,
               const HttpReply &reply)
{
    HttpResponse refusal;
    // The request is settled before a job exists, so a wrong name or date is answered at once with
    // 400 or 404.
    const std::optional<ReportRequest> request = requestedReport(call, &refusal);
    if (!request)
        return reply(refusal);
    // The job's work writes this answer and the finished handler reads it. Both lambdas share
    // ownership, so it lives until the later of them is gone. Request, format and file name are
    // captured by value because `call` is just a reference and may be gone when the work runs.
    auto answer = std::make_shared<HttpResponse>();
    const QByteArray file = call.param(0).toLatin1();
    auto *job = new ReportJob(
        services.context.cafe,
        [request = *request, format = reportFormat(call.request.query), file, answer](
            const QSqlDatabase &db, ReportProgress &progress) {
            return makeAnswer(db, request, format, progress, file, answer.get());
        },
        &owner);
    job->setObjectName(QStringLiteral("GET /api/v1/reports/") + call.param(0) + QStringLiteral(" - ") + request->title);
    // With the job as context object, the handler runs on the thread the job object lives in, not
    // on the one that makes the report.
    QObject::connect(job, &ReportJob::finished, job,
                     [job, answer, reply](ReportJob::Outcome outcome, const QString &error) {
                         // The job is the sender of the signal being handled, so it is deleted
                         // later from the event loop rather than here.
                         job->deleteLater();
                         // The prepared answer is dropped in this case: makeAnswer fills it in
                         // with status 200 even when the PDF came out empty.
                         if (outcome != ReportJob::Outcome::Done)
                             return reply(HttpResponse::error(
                                 500, QStringLiteral("The report could not be made: ") + error));
                         reply(*answer);
                     });
    // Started after the connection is made, so a quick job cannot finish unheard.
    job->start();
}

} // namespace

void addLogAndReportRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner)
{
    using Sync = ApiRouter::SyncHandler;
    // The handlers keep plain pointers to the services and the owner, so both must outlive the
    // router's use of these routes.
    AdminApiServices *s = &services;
    // One feed serves all log requests, made here and not per call, so that the numbers a client
    // got earlier still fit its next `since`.
    auto *feed = new ActivityFeed(*services.context.log, &owner);
    router.add("GET", QStringLiteral("/api/v1/log"), RouteAccess::LoggedIn,
               Sync([feed](const ApiCall &call) { return logEntries(*feed, call); }));
    router.add("GET", QStringLiteral("/api/v1/reports"), RouteAccess::LoggedIn,
               Sync([](const ApiCall &) { return reportList(); }));
    QObject *o = &owner;
    router.add("GET", QStringLiteral("/api/v1/reports/{file}"), RouteAccess::LoggedIn,
               ApiRouter::Handler([s, o](const ApiCall &call, const HttpReply &reply) {
                   reportPdf(*s, *o, call, reply);
               }));
}

} // namespace kuv
