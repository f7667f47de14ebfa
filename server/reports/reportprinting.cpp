#include "server/reports/reportprinting.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPageSize>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace kuv {

namespace {

constexpr qreal PAGE_MARGIN_MM = 15;
constexpr qreal FOOTER_POINT_SIZE = 8;
constexpr qreal FOOTER_GAP_POINTS = 10;
constexpr qreal LAYOUT_DPI = 96;

void drawFooter(QPainter &painter, const QRectF &footer, const QString &title, int page, int pages)
{
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, title);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page).arg(pages));
}

} // namespace

QPageLayout reportPageLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM),
                       QPageLayout::Millimeter);
}

bool printReport(const QTextDocument &document, QPagedPaintDevice *device)
{
    QPainter painter(device);
    if (!painter.isActive())
        return false;

    // Laid out again for the device's resolution, leaving room for the footer on each page.
    const std::unique_ptr<QTextDocument> pages(document.clone());
    pages->documentLayout()->setPaintDevice(device);
    QFont footerFont(pages->defaultFont(), device);
    footerFont.setPointSizeF(FOOTER_POINT_SIZE);
    const qreal footerPoints = QFontMetricsF(footerFont).height() * 72.0 / device->logicalDpiY()
        + FOOTER_GAP_POINTS;

    // NOTE: the layout takes frame margins in pixels of 96 per inch and scales them to the
    // device itself.
    QTextFrameFormat frame = pages->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setBottomMargin(footerPoints * LAYOUT_DPI / 72.0);
    pages->rootFrame()->setFrameFormat(frame);
    const QSizeF pageSize(device->width(), device->height());
    pages->setPageSize(pageSize);

    const QString title = document.metaInformation(QTextDocument::DocumentTitle).simplified();
    const int pageCount = pages->pageCount();
    painter.setFont(footerFont);
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            device->newPage();
        const QRectF pageRect(0, page * pageSize.height(), pageSize.width(), pageSize.height());
        painter.save();
        painter.translate(0, -pageRect.top());
        painter.setClipRect(pageRect);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = pageRect;
        pages->documentLayout()->draw(&painter, context);
        painter.restore();
        drawFooter(painter, QRectF(QPointF(0, 0), pageSize), title, page + 1, pageCount);
    }
    return true;
}

} // namespace kuv
