#pragma once

#include "server/reports/reportcontent.h"
#include "server/reports/reportlines.h"

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QPaintDevice;

namespace kuv {

// Reports of more than five columns are printed across the page.
QPageLayout::Orientation pageOrientation(const ReportDefinition &definition);

// A report laid out on the pages of one device (a PDF writer, a printer): the title on the
// first page, the column captions at the top of every page, then as many lines as the page
// holds above its footer, which carries the report's title (so a loose page still says what
// it belongs to) and "Page n of m". Every line is one row of the same height, so the pages
// are counted without laying anything out, and a page is drawn from its own lines alone:
// drawing a report of any length holds one page at a time.
class ReportPages
{
public:
    // `pageSize` is the printable area in the device's pixels.
    ReportPages(const ReportContent &report, const QPaintDevice &device, const QSizeF &pageSize);

    int pageCount() const { return m_pageCount; }
    void drawPage(QPainter &painter, int page) const;

private:
    void drawLine(QPainter &painter, const ReportLines::Line &line, qreal top) const;
    QRectF cellRect(const ReportLines::Cell &cell, qreal top) const;
    void drawFooter(QPainter &painter, int page) const;
    qreal px(qreal pixelsAt96Dpi) const;

    const ReportContent &m_report;
    ReportLines m_lines;
    qreal m_dpi = 96;
    QSizeF m_pageSize;
    QFont m_body;
    QFont m_bold;
    QFont m_titleFont;
    QFont m_footerFont;
    QList<qreal> m_columnLefts; // and the page's right edge last
    qreal m_rowHeight = 0;
    qreal m_titleHeight = 0;
    int m_firstPageLines = 0;
    int m_linesPerPage = 0;
    int m_pageCount = 1;
};

} // namespace kuv
