#pragma once

#include "server/reports/reportdata.h"
#include "server/reports/reportdefinition.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QTextDocument;

namespace kuv {

// Lays a report out as a banded document: the report header with the title, the page
// header with the column captions (repeated on every printed page), per group a header with
// the group's label and key, its detail rows and a footer with its sums, and at the end the
// report footer with the grand sums. Printing the document numbers its pages.
// Reports of more than five columns are printed across the page.
QPageLayout::Orientation pageOrientation(const ReportDefinition &definition);

std::unique_ptr<QTextDocument> buildReportDocument(const ReportDefinition &definition,
                                                   const QString &title, const ReportData &data);

} // namespace kuv
