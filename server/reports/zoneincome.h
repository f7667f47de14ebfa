#pragma once

#include "common/result.h"
#include "server/reports/reportcontent.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace kuv {

// The usage income of a period per zone: every usage record (paid or not) whose START lies
// in [from, until) under the zone its station belongs to now, each zone a group (with a zero
// sum when it earned nothing), the stations in no zone last under "No zone".
Result<ReportContent> zoneIncomeReport(const QSqlDatabase &cafe, const QDate &from, const QDate &until,
                                       const QString &title);

// What the group of the stations in no zone is called.
inline const QString NO_ZONE = QStringLiteral("No zone");

} // namespace kuv
