#pragma once

#include "server/reports/reportdata.h"
#include "server/reports/reportdefinition.h"
#include "server/reports/reportprogress.h"
#include "server/core/reportfilter.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kuv {

// Reads a report's groups, detail rows and sums from the café database.
//
// Every row of the parent table (a station of PC, an administrator of USERS) forms a group,
// even without detail rows (its sums are then 0); stations or administrators that appear
// more than once form one group. Detail rows that the filter lets through are listed under
// the group whose key equals their PCNO or ADMIN, in START order. A row whose station or
// administrator is no longer in the parent table forms a group of its own, so that no
// income drops out of the report. Groups are in the order of their keys' characters
// ("PC1", "PC10", "PC2"; "SYSTEM" before "admin"), whatever the engine's collation.
//
// Nothing, with *error set, when the query fails or `progress` asks to stop (the error is
// then REPORT_CANCELLED); `progress` hears of the rows read.
std::optional<ReportData> readReport(const QSqlDatabase &db, const ReportDefinition &definition,
                                     const ReportFilter &filter, QString *error = nullptr,
                                     ReportProgress *progress = nullptr);

// The one statement a report is read with, and its bound values.
struct ReportStatement {
    QString sql;
    QVariantList values;
};
ReportStatement reportStatement(const ReportDefinition &definition, const ReportFilter &filter);

} // namespace kuv
