/*
 * Defines the page shared by the report's outputs and prints a report onto a paged device, with
 * one painter for the whole run and ReportPages drawing each page.
 */
#include "server/reports/reportprinting.h"

#include "server/reports/reportpages.h"

#include <QPagedPaintDevice>
#include <QPageSize>
#include <QPainter>

namespace kuv {

namespace {

constexpr qreal PAGE_MARGIN_MM = 15;

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QPageLayout reportPageLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM),
                       QPageLayout::Millimeter);
}

bool printReport(const ReportContent &report, QPagedPaintDevice *device, QString *error,
                 ReportProgress *progress)
{
    QPainter painter(device);
    if (!painter.isActive())
        return fail(error, QStringLiteral("the pages could not be drawn"));
    // Width and height are the area inside the margins, in the device's own pixels.
    const ReportPages pages(report, *device, QSizeF(device->width(), device->height()));
    for (int page = 0; page < pages.pageCount(); ++page) {
        // Asked before the page is begun, so a stopped printing adds no blank page.
        if (progress && progress->cancelled())
            return fail(error, QLatin1String(REPORT_CANCELLED));
        // The device already stands on its first page when painting begins.
        if (page > 0)
            device->newPage();
        pages.drawPage(painter, page);
        if (progress)
            progress->advanced(page + 1, pages.pageCount());
    }
    return true;
}

} // namespace kuv
