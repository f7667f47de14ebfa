/*
 * Works out a report's page grid once and then draws any page from it. The constructor fixes the
 * column edges, the row height, the lines each page holds and the page count; drawPage() turns a
 * page number into a range of lines and fetches them one by one. Drawing changes nothing here, so
 * pages may be drawn in any order. Coordinates start at the corner of the printable area, where
 * the painter's origin must be.
 */
#include "server/reports/reportpages.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

constexpr qreal BODY_POINT_SIZE = 9;
constexpr qreal TITLE_POINT_SIZE = 14;
constexpr qreal FOOTER_POINT_SIZE = 8;
constexpr qreal FOOTER_GAP_POINTS = 10;
// Sizes in pixels of 96 per inch, scaled to the device.
constexpr qreal CELL_PADDING = 3;
constexpr qreal TITLE_GAP = 20;
constexpr qreal BORDER = 0.5;
constexpr qreal RULE = 1;
const QColor BAND_SHADE(0xe6, 0xe6, 0xe6);
const QColor GROUP_SHADE(0xf4, 0xf4, 0xf4);
const QColor RULE_COLOUR(0x80, 0x80, 0x80);

// Room a column needs, relative to a column of minutes: a moment takes twice that room; a
// name, and an amount with the sums under it (a currency prefix, thousands), half as much again.
double widthWeight(FieldFormat format)
{
    switch (format) {
    case FieldFormat::DateTime:
        return 2.0;
    case FieldFormat::Text:
    case FieldFormat::Money:
        return 1.5;
    case FieldFormat::WholeMinutes:
    case FieldFormat::Minutes:
        break;
    }
    return 1.0;
}

// Heights are measured at one resolution for every device, so a report has the same pages on
// screen, on paper and in a PDF.
constexpr int REFERENCE_DPI = 1200;

const QPaintDevice &referenceDevice()
{
    static const QImage reference = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // Qt takes dots per metre, and an inch is 0.0254 m.
        image.setDotsPerMeterX(qRound(REFERENCE_DPI / 0.0254));
        image.setDotsPerMeterY(qRound(REFERENCE_DPI / 0.0254));
        return image;
    }();
    return reference;
}

QFont deviceFont(const QPaintDevice &device, qreal pointSize, bool bold)
{
    // Binding the font to the device makes its point size follow that device's resolution.
    QFont font(QFont(), &device);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

QPageLayout::Orientation pageOrientation(const ReportDefinition &definition)
{
    constexpr int PORTRAIT_COLUMNS = 5;
    return definition.columns.size() > PORTRAIT_COLUMNS ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait;
}

ReportPages::ReportPages(const ReportContent &report, const QPaintDevice &device, const QSizeF &pageSize)
    : m_report(report)
    , m_lines(report)
    , m_dpi(device.logicalDpiY())
    , m_pageSize(pageSize)
    , m_body(deviceFont(device, BODY_POINT_SIZE, false))
    , m_bold(deviceFont(device, BODY_POINT_SIZE, true))
    , m_titleFont(deviceFont(device, TITLE_POINT_SIZE, true))
    , m_footerFont(deviceFont(device, FOOTER_POINT_SIZE, false))
{
    const QList<ReportColumn> &columns = report.definition().columns;
    // Columns share the width by weight. A moment, a name and minutes weigh 2, 1.5 and 1, so on
    // 900 pixels the edges are 0, 400, 700 and 900.
    double total = 0;
    for (const ReportColumn &column : columns)
        total += widthWeight(column.format);
    double left = 0;
    for (const ReportColumn &column : columns) {
        m_columnLefts.append(pageSize.width() * left / total);
        left += widthWeight(column.format);
    }
    // One edge more than there are columns, so that the last column has a right side too.
    m_columnLefts.append(pageSize.width());

    const auto height = [this](qreal pointSize, bool bold) {
        const QPaintDevice &reference = referenceDevice();
        // Scaled down from the reference: a height of 200 at 1200 dpi is 16 at 96 dpi.
        return QFontMetricsF(deviceFont(reference, pointSize, bold), &reference).height() * m_dpi / REFERENCE_DPI;
    };
    // Plain and bold rows share this height, measured with the bold font.
    m_rowHeight = height(BODY_POINT_SIZE, true) + 2 * px(CELL_PADDING);
    m_titleHeight = height(TITLE_POINT_SIZE, true) + px(TITLE_GAP);
    // The gap is in points, 72 to the inch.
    const qreal footerHeight = height(FOOTER_POINT_SIZE, false) + FOOTER_GAP_POINTS * m_dpi / 72.0;
    const qreal room = pageSize.height() - footerHeight;
    // Each page begins with the captions.
    m_linesPerPage = std::max(1, int(room / m_rowHeight) - 1);
    m_firstPageLines = std::max(1, int((room - m_titleHeight) / m_rowHeight) - 1);
    const int rest = m_lines.count() - m_firstPageLines;
    // Rounds up, so a partly filled page counts. 100 lines with 20 on the first page and 24 on the
    // others leave 80, and (80 + 23) / 24 = 4 more pages make 5.
    m_pageCount = 1 + (rest > 0 ? (rest + m_linesPerPage - 1) / m_linesPerPage : 0);
}

qreal ReportPages::px(qreal pixelsAt96Dpi) const
{
    return pixelsAt96Dpi * m_dpi / 96.0;
}

void ReportPages::drawPage(QPainter &painter, int page) const
{
    qreal top = 0;
    int first = 0;
    int end = m_firstPageLines;
    if (page == 0) {
        painter.setFont(m_titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, m_pageSize.width(), m_titleHeight - px(TITLE_GAP)),
                         Qt::AlignHCenter | Qt::AlignTop, m_report.title);
        top = m_titleHeight;
    } else {
        first = m_firstPageLines + (page - 1) * m_linesPerPage;
        end = first + m_linesPerPage;
    }
    // The last page may hold fewer lines than it has room for.
    end = std::min(end, m_lines.count());
    drawLine(painter, m_lines.captions(), top);
    for (int i = first; i < end; ++i) {
        // Moved on before drawing, as the captions took the row at the old top.
        top += m_rowHeight;
        drawLine(painter, m_lines.line(i), top);
    }
    drawFooter(painter, page);
}

void ReportPages::drawLine(QPainter &painter, const ReportLines::Line &line, qreal top) const
{
    using Shade = ReportLines::Shade;
    const qreal width = m_pageSize.width();
    // Painted in the order shade, borders, rule, text, so that nothing covers what must stay
    // visible.
    if (line.shade != Shade::None)
        painter.fillRect(QRectF(0, top, width, m_rowHeight), line.shade == Shade::Band ? BAND_SHADE : GROUP_SHADE);
    painter.setPen(QPen(RULE_COLOUR, px(BORDER)));
    painter.setBrush(Qt::NoBrush);
    for (const ReportLines::Cell &cell : line.cells)
        painter.drawRect(cellRect(cell, top));
    if (line.ruleAbove) {
        painter.setPen(QPen(RULE_COLOUR, px(RULE)));
        painter.drawLine(QPointF(0, top), QPointF(width, top));
    }
    painter.setPen(Qt::black);
    const qreal padding = px(CELL_PADDING);
    for (const ReportLines::Cell &cell : line.cells) {
        painter.setFont(cell.bold ? m_bold : m_body);
        // A line break inside a value must not start a second line, since the rows have one fixed
        // height.
        painter.drawText(cellRect(cell, top).adjusted(padding, 0, -padding, 0),
                         (cell.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                         cell.text);
    }
}

QRectF ReportPages::cellRect(const ReportLines::Cell &cell, qreal top) const
{
    const qreal left = m_columnLefts[cell.column];
    // A span that runs past the last column ends at the page's right edge.
    const qsizetype end = std::min<qsizetype>(cell.column + cell.span, m_columnLefts.size() - 1);
    return QRectF(left, top, m_columnLefts[end] - left, m_rowHeight);
}

void ReportPages::drawFooter(QPainter &painter, int page) const
{
    // The whole printable area, with the text aligned to its bottom; the constructor took the
    // footer's height off the room for rows.
    const QRectF footer(QPointF(0, 0), m_pageSize);
    painter.setFont(m_footerFont);
    painter.setPen(Qt::black);
    // Line breaks in the title become spaces, which keeps the footer to one line.
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, m_report.title.simplified());
    painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pageCount));
}

} // namespace kuv
