#pragma once

#include <QPageLayout>
#include <QString>

class QTextDocument;

namespace kuv {

// Writes a report document to a PDF file on the report's pages, with the report's title as the PDF's
// title. False, with *error set, when the file cannot be written.
bool writeReportPdf(const QTextDocument &document, QPageLayout::Orientation orientation,
                    const QString &path, QString *error = nullptr);

} // namespace kuv
