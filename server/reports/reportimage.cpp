/*
 * Draws one page of a report into a picture in memory and encodes it as PNG. Paper and margins
 * come from the shared page layout and the contents from ReportPages. A failure gives no picture,
 * only the reason when the caller asked for it.
 */
#include "server/reports/reportimage.h"

#include "server/reports/reportpages.h"
#include "server/reports/reportprinting.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace kuv {

namespace {

constexpr int SCREEN_DPI = 96;
constexpr int DOTS_PER_METRE = 3780; // 96 dpi

std::optional<ReportPageImage> failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<ReportPageImage> drawReportPage(const ReportContent &report, int page, QString *error)
{
    const QPageLayout layout = reportPageLayout(pageOrientation(report.definition()));
    const QRect paper = layout.fullRectPixels(SCREEN_DPI);
    const QRect inside = layout.paintRectPixels(SCREEN_DPI);
    QImage image(paper.size(), QImage::Format_RGB32);
    // Set before ReportPages and the painter use the image, since both scale by its resolution:
    // 3780 * 0.0254 is 96 dpi.
    image.setDotsPerMeterX(DOTS_PER_METRE);
    image.setDotsPerMeterY(DOTS_PER_METRE);
    image.fill(Qt::white);
    ReportPageImage drawn;
    {
        const ReportPages pages(report, image, QSizeF(inside.size()));
        drawn.pageCount = pages.pageCount();
        if (page < 0 || page >= pages.pageCount())
            return failed(error, QStringLiteral("the report has no page %1").arg(page + 1));
        // The block ends this painter before the image is saved.
        QPainter painter(&image);
        if (!painter.isActive())
            return failed(error, QStringLiteral("the page could not be drawn"));
        // ReportPages draws from the corner of the printable area, so the margins are added here.
        painter.translate(inside.topLeft());
        pages.drawPage(painter, page);
    }
    QBuffer buffer(&drawn.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return failed(error, QStringLiteral("the page could not be written as PNG"));
    return drawn;
}

} // namespace kuv
