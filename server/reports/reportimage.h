#pragma once

#include "server/reports/reportcontent.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kuv {

// One page of a report as a PNG picture of the printed page (A4 at 96 dots per inch, the
// paper's margins kept), for browsers that show no PDF in a page, such as phones'.
struct ReportPageImage {
    QByteArray png;
    int pageCount = 0; // the pages of the whole report
};

// Page `page` (from 0) of the report; nothing, with *error set, when there is no such page
// or it cannot be drawn.
std::optional<ReportPageImage> drawReportPage(const ReportContent &report, int page,
                                              QString *error = nullptr);

} // namespace kuv
