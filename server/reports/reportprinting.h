#pragma once

#include <QPageLayout>

class QPagedPaintDevice;
class QTextDocument;

namespace kuv {

// An A4 page with margins of 15 mm, upright or across.
QPageLayout reportPageLayout(QPageLayout::Orientation orientation);

// Prints a report document page by page onto a printer or a PDF writer, inside the device's
// margins, with a footer on every page: the report's title (so a loose page still says what
// it belongs to) and "Page n of m". False when the device cannot be painted on.
bool printReport(const QTextDocument &document, QPagedPaintDevice *device);

} // namespace kuv
