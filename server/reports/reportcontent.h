#pragma once

#include "server/reports/reportdata.h"
#include "server/reports/reportdefinition.h"

#include <QString>

namespace kuv {

// A report as read, ready to be laid out: its layout, its title and its groups.
struct ReportContent {
    ReportLayoutId layout = ReportLayoutId::PrtDay;
    QString title;
    ReportData data;

    const ReportDefinition &definition() const { return reportDefinition(layout); }
};

} // namespace kuv
