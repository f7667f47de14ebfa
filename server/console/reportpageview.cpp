#include "server/console/reportpageview.h"

#include "server/reports/reportpages.h"
#include "server/reports/reportprinting.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kuv {

namespace {

constexpr qreal SCREEN_DPI = 96;
constexpr qreal ZOOM_STEP = 1.25;
constexpr qreal LEAST_ZOOM = 0.25;
constexpr qreal MOST_ZOOM = 4.0;

} // namespace

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("lblReportPage"));
    m_scroll->setWidget(m_picture);
    m_pageNumber = new QLabel(this);
    m_pageNumber->setObjectName(QStringLiteral("lblReportPageNumber"));
    m_pageNumber->setAlignment(Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_pageNumber);
}

ReportPageView::~ReportPageView() = default;

void ReportPageView::setReport(std::shared_ptr<const ReportContent> report)
{
    m_report = std::move(report);
    m_page = 0;
    layOut();
}

int ReportPageView::pageCount() const
{
    return m_pages ? m_pages->pageCount() : 0;
}

void ReportPageView::showPage(int page)
{
    if (!m_pages)
        return;
    m_page = std::clamp(page, 0, m_pages->pageCount() - 1);
    draw();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPageView::zoomIn()
{
    m_zoom = std::min(MOST_ZOOM, m_zoom * ZOOM_STEP);
    layOut();
}

void ReportPageView::zoomOut()
{
    m_zoom = std::max(LEAST_ZOOM, m_zoom / ZOOM_STEP);
    layOut();
}

void ReportPageView::fitWidth()
{
    if (!m_report)
        return;
    const QPageLayout page = reportPageLayout(pageOrientation(m_report->definition()));
    const qreal paperWidth = page.fullRectPixels(int(SCREEN_DPI)).width();
    const int room = m_scroll->viewport()->width() - 2 * m_scroll->frameWidth();
    m_zoom = std::clamp(room / paperWidth, LEAST_ZOOM, MOST_ZOOM);
    layOut();
}

// The paper at the zoom's resolution; the pages are laid out for it.
void ReportPageView::layOut()
{
    m_pages.reset();
    if (!m_report) {
        m_picture->clear();
        m_pageNumber->clear();
        return;
    }
    const int dpi = qRound(SCREEN_DPI * m_zoom);
    const QPageLayout page = reportPageLayout(pageOrientation(m_report->definition()));
    m_image = QImage(page.fullRectPixels(dpi).size(), QImage::Format_RGB32);
    m_image.setDotsPerMeterX(qRound(dpi / 0.0254));
    m_image.setDotsPerMeterY(qRound(dpi / 0.0254));
    m_pages = std::make_unique<ReportPages>(*m_report, m_image, QSizeF(page.paintRectPixels(dpi).size()));
    m_page = std::min(m_page, m_pages->pageCount() - 1);
    draw();
}

void ReportPageView::draw()
{
    const int dpi = qRound(SCREEN_DPI * m_zoom);
    const QPageLayout page = reportPageLayout(pageOrientation(m_report->definition()));
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(page.paintRectPixels(dpi).topLeft());
        m_pages->drawPage(painter, m_page);
    }
    m_picture->setPixmap(QPixmap::fromImage(m_image));
    m_picture->resize(m_image.size());
    m_pageNumber->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(m_pages->pageCount()));
}

} // namespace kuv
