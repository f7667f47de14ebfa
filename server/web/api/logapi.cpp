#include "server/web/api/logapi.h"

#include "server/core/servercontext.h"
#include "server/reports/reportdefinition.h"
#include "server/reports/reportdocument.h"
#include "server/reports/reportpdf.h"
#include "server/reports/reportquery.h"
#include "server/reports/reportrequest.h"
#include "server/web/api/activityfeed.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

namespace kuv {

namespace {

const QString PDF_SUFFIX = QStringLiteral(".pdf");

// "All Income Per Computer" is "all-income-per-computer".
QString slug(const QString &name)
{
    static const QRegularExpression NOT_WORD(QStringLiteral("[^a-z0-9]+"));
    return name.toLower().replace(NOT_WORD, QStringLiteral("-"));
}

HttpResponse logEntries(const ActivityFeed &feed, const ApiCall &call)
{
    const QString sinceText = call.request.query.queryItemValue(QStringLiteral("since"));
    bool ok = true;
    const qint64 since = sinceText.isEmpty() ? 0 : sinceText.toLongLong(&ok);
    if (!ok || since < 0)
        return HttpResponse::error(400, QStringLiteral("\"since\" must be a whole number from 0."));
    QJsonArray entries;
    for (const ActivityFeed::Numbered &numbered : feed.since(since))
        entries.append(QJsonObject{{QStringLiteral("n"), numbered.number},
                                   {QStringLiteral("at"), numbered.entry.at.toString(Qt::ISODate)},
                                   {QStringLiteral("message"), numbered.entry.message}});
    return HttpResponse::json(QJsonObject{{QStringLiteral("last"), feed.last()},
                                          {QStringLiteral("entries"), entries}});
}

HttpResponse reportList()
{
    QJsonArray list;
    for (const ReportPeriod period : {ReportPeriod::Daily, ReportPeriod::Monthly}) {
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
    if (!day.isEmpty() && month.isEmpty()) {
        const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return std::pair{ReportPeriod::Daily, date};
    }
    if (!month.isEmpty() && day.isEmpty()) {
        const QDate date = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return std::pair{ReportPeriod::Monthly, date};
    }
    return std::nullopt;
}

HttpResponse reportPdf(const AdminApiServices &services, const ApiCall &call)
{
    const QString file = call.param(0);
    const auto when = reportDate(call.request.query);
    if (!when)
        return HttpResponse::error(400, QStringLiteral("Give date=YYYY-MM-DD or month=YYYY-MM."));
    const QStringList names = reportNames(when->first);
    qsizetype index = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (slug(names.at(i)) + PDF_SUFFIX == file)
            index = i;
    }
    const auto request = index < 0 ? std::nullopt
                                   : reportRequest(when->first, int(index), PaidFilter::All,
                                                   when->second, QLocale());
    if (!request)
        return HttpResponse::error(404, QStringLiteral("There is no such report for that period."));
    const ReportDefinition &definition = reportDefinition(request->layout);
    QString error;
    const std::optional<ReportData> data = readReport(services.context.cafe, definition,
                                                      request->filter, &error);
    if (!data)
        return HttpResponse::error(500, QStringLiteral("The report could not be read: ") + error);
    const std::unique_ptr<QTextDocument> document = buildReportDocument(definition, request->title, *data);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    QFile pdf(path);
    if (!folder.isValid() || !writeReportPdf(*document, pageOrientation(definition), path, &error)
        || !pdf.open(QIODevice::ReadOnly))
        return HttpResponse::error(500, QStringLiteral("The report could not be written: ") + error);
    HttpResponse response = HttpResponse::file(QByteArrayLiteral("application/pdf"), pdf.readAll());
    response.headers.append({QByteArrayLiteral("Content-Disposition"),
                             "inline; filename=\"" + file.toLatin1() + '"'});
    return response;
}

} // namespace

void addLogAndReportRoutes(ApiRouter &router, AdminApiServices &services, QObject &owner)
{
    using Sync = ApiRouter::SyncHandler;
    AdminApiServices *s = &services;
    auto *feed = new ActivityFeed(*services.context.log, &owner);
    router.add("GET", QStringLiteral("/api/v1/log"), RouteAccess::LoggedIn,
               Sync([feed](const ApiCall &call) { return logEntries(*feed, call); }));
    router.add("GET", QStringLiteral("/api/v1/reports"), RouteAccess::LoggedIn,
               Sync([](const ApiCall &) { return reportList(); }));
    router.add("GET", QStringLiteral("/api/v1/reports/{file}"), RouteAccess::LoggedIn,
               Sync([s](const ApiCall &call) { return reportPdf(*s, call); }));
}

} // namespace kuv
