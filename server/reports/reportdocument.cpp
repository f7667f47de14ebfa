/*
 * Lays a report out as a text document: a centred title, then one table with the captions, a
 * header, detail rows and footer for each group, and the grand totals. buildReportDocument()
 * drives this from top to bottom, and ReportTableWriter keeps the current table row between calls.
 * The table is created at its full size beforehand, so tableRowCount() and the sequence of write
 * calls must agree. Widths, alignment and number formats follow from each column's FieldFormat.
 */
#include "server/reports/reportdocument.h"

#include "server/reports/reportfield.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace kuv {

namespace {

constexpr qreal BODY_POINT_SIZE = 9;
constexpr qreal TITLE_POINT_SIZE = 14;
constexpr qreal TITLE_GAP = 8;
const QColor BAND_SHADE(0xe6, 0xe6, 0xe6);
const QColor GROUP_SHADE(0xf4, 0xf4, 0xf4);
const QColor RULE_COLOUR(0x80, 0x80, 0x80);

enum class Weight { Normal, Bold };
enum class Shade { None, Band, Group };
enum class Rule { None, Above };

// Moments count as numeric here, so dates are aligned right along with the amounts.
bool isNumeric(FieldFormat format)
{
    return format != FieldFormat::Text;
}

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

// Shares 100 percent out by weight. The cash report's columns weigh 1.5 + 2 + 1.5 + 1.5 + 1.5 = 8,
// so START gets 25 percent and each of the others 18.75.
QList<QTextLength> columnWidths(const QList<ReportColumn> &columns)
{
    double total = 0;
    for (const ReportColumn &column : columns)
        total += widthWeight(column.format);
    QList<QTextLength> widths;
    for (const ReportColumn &column : columns)
        widths.append(QTextLength(QTextLength::PercentageLength,
                                  100.0 * widthWeight(column.format) / total));
    return widths;
}

// Fills the table strictly downwards: each public write method fills row m_row and then steps to
// the next, so the calls must come in printing order. It keeps a reference to the definition,
// which must outlive it.
class ReportTableWriter
{
public:
    ReportTableWriter(QTextCursor &cursor, const ReportDefinition &definition, int rowCount)
        : m_definition(definition)
    {
        QTextTableFormat format;
        // Marks the caption row as a header, which Qt repeats at the top of each page the table
        // runs on to.
        format.setHeaderRowCount(1);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorder(0.5);
        format.setBorderBrush(QBrush(RULE_COLOUR));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setColumnWidthConstraints(columnWidths(definition.columns));
        format.setTopMargin(TITLE_GAP);
        m_table = cursor.insertTable(rowCount, int(definition.columns.size()), format);
    }

    // The page header: the column captions.
    void writeCaptions()
    {
        for (int c = 0; c < m_definition.columns.size(); ++c)
            writeCell(c, m_definition.columns[c].caption, alignmentOf(c), Weight::Bold, Shade::Band);
        ++m_row;
    }

    void writeGroupHeader(const ReportGroup &group)
    {
        // One cell across the full width, so a long group key is not squeezed into the first
        // column.
        m_table->mergeCells(m_row, 0, 1, columnCount());
        writeCell(0, m_definition.groupLabel + QStringLiteral(": ") + group.key, Qt::AlignLeft,
                  Weight::Bold, Shade::Group);
        ++m_row;
    }

    void writeDetail(const QVariantList &row)
    {
        for (int c = 0; c < m_definition.columns.size(); ++c) {
            // value() yields an invalid QVariant when a row has fewer fields than there are
            // columns, where at() would go out of bounds.
            writeCell(c, fieldText(row.value(c), m_definition.columns[c].format), alignmentOf(c),
                      Weight::Normal, Shade::None);
        }
        ++m_row;
    }

    void writeGroupFooter(const ReportGroup &group)
    {
        writeSums(QStringLiteral("Total for ") + group.key, group.sums, Level::Group, Shade::None);
    }

    void writeReportFooter(const ReportData &data)
    {
        writeSums(QStringLiteral("Grand Total"), data.grandSums, Level::Grand, Shade::Band);
    }

private:
    enum class Level { Group, Grand };

    int columnCount() const { return int(m_definition.columns.size()); }

    Qt::Alignment alignmentOf(int column) const
    {
        return isNumeric(m_definition.columns[column].format) ? Qt::AlignRight : Qt::AlignLeft;
    }

    // The label fills the cells before the first summed column; each sum stands under its
    // own column.
    void writeSums(const QString &label, const QList<double> &sums, Level level, Shade shade)
    {
        // Starts at the column count, so a definition without sums gives the label the whole row.
        // Each summed field must be a printed column: a -1 from columnOf() would become the
        // minimum.
        int firstSum = columnCount();
        for (const ReportSum &sum : m_definition.sums)
            firstSum = std::min(firstSum, m_definition.columnOf(sum.field));
        // Every cell is styled first, so the shade and the rule also run through columns without a
        // sum. The text is empty, leaving nothing in front of what is inserted later.
        for (int c = 0; c < columnCount(); ++c)
            writeCell(c, QString(), Qt::AlignLeft, Weight::Bold, shade, Rule::Above);
        // In the cash report the first sum is in column 2, so the label spans columns 0 and 1. A
        // sum in column 0 would leave no room and the label is dropped.
        if (firstSum > 0) {
            m_table->mergeCells(m_row, 0, 1, firstSum);
            writeCell(0, label, Qt::AlignRight, Weight::Bold, shade, Rule::Above);
        }
        for (int i = 0; i < m_definition.sums.size(); ++i) {
            const ReportSum &sum = m_definition.sums[i];
            const NumberMask mask = level == Level::Group ? sum.groupMask : sum.grandMask;
            // A missing sum prints as zero, since value() falls back to a default.
            writeCell(m_definition.columnOf(sum.field), formatNumber(sums.value(i), mask),
                      Qt::AlignRight, Weight::Bold, shade, Rule::Above);
        }
        ++m_row;
    }

    void writeCell(int column, const QString &text, Qt::Alignment alignment, Weight weight,
                   Shade shade, Rule rule = Rule::None)
    {
        QTextTableCell cell = m_table->cellAt(m_row, column);
        // Starts from the cell's present format because a merged cell keeps its column span there;
        // a fresh format would lose it.
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        if (shade != Shade::None)
            cellFormat.setBackground(shade == Shade::Band ? BAND_SHADE : GROUP_SHADE);
        if (rule == Rule::Above) {
            cellFormat.setTopBorder(1);
            cellFormat.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cellFormat.setTopBorderBrush(QBrush(RULE_COLOUR));
        }
        cell.setFormat(cellFormat);

        // Text goes in at the start of the cell, so a second write to the same cell puts its text
        // before the first.
        QTextCursor cursor = cell.firstCursorPosition();
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(alignment);
        // A figure or caption broken over two lines is misread; the table widens instead.
        block.setNonBreakableLines(true);
        cursor.setBlockFormat(block);
        QTextCharFormat chars;
        chars.setFontWeight(weight == Weight::Bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(text, chars);
    }

    const ReportDefinition &m_definition;
    QTextTable *m_table = nullptr;
    int m_row = 0;
};

// Two groups with 3 and 0 detail rows need 2 + 5 + 2 = 9 rows: a group without details still gets
// its header and footer. A new kind of row in the writer must be counted here as well.
int tableRowCount(const ReportData &data)
{
    int rows = 2; // captions and report footer
    for (const ReportGroup &group : data.groups)
        rows += 2 + int(group.rows.size());
    return rows;
}

void writeTitle(QTextCursor &cursor, const QString &title)
{
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setBottomMargin(12);
    QTextCharFormat chars;
    chars.setFontPointSize(TITLE_POINT_SIZE);
    chars.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(block);
    cursor.insertText(title, chars);
    // Opens a plain block for the table, so that the title's centring, margin and bold type do not
    // carry over.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

} // namespace

QPageLayout::Orientation pageOrientation(const ReportDefinition &definition)
{
    // The cash report with its 5 columns stays upright; the zone report with 6 is turned sideways.
    constexpr int PORTRAIT_COLUMNS = 5;
    return definition.columns.size() > PORTRAIT_COLUMNS ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait;
}

std::unique_ptr<QTextDocument> buildReportDocument(const ReportDefinition &definition,
                                                   const QString &title, const ReportData &data)
{
    auto document = std::make_unique<QTextDocument>();
    QFont font = document->defaultFont();
    font.setPointSizeF(BODY_POINT_SIZE);
    document->setDefaultFont(font);
    document->setMetaInformation(QTextDocument::DocumentTitle, title);

    QTextCursor cursor(document.get());
    // The title has to be written first, as the table is inserted where this cursor then stands.
    writeTitle(cursor, title);

    ReportTableWriter table(cursor, definition, tableRowCount(data));
    table.writeCaptions();
    for (const ReportGroup &group : data.groups) {
        table.writeGroupHeader(group);
        for (const QVariantList &row : group.rows)
            table.writeDetail(row);
        table.writeGroupFooter(group);
    }
    table.writeReportFooter(data);
    return document;
}

} // namespace kuv
