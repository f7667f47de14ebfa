/*
 * Gives a report's groups one running line number, so that a page can ask for just the lines it
 * prints. The constructor notes where each group starts, and line() finds the group by binary
 * search and builds that one line. The report is held by reference and must outlive this object.
 */
#include "server/reports/reportlines.h"

#include "server/reports/reportfield.h"

#include <algorithm>

namespace kuv {

namespace {

// Moments count as numeric here too, which sets them to the right of their column.
bool isNumeric(FieldFormat format)
{
    return format != FieldFormat::Text;
}

} // namespace

ReportLines::ReportLines(const ReportContent &report)
    : m_report(report)
    , m_definition(report.definition())
{
    for (const ReportGroup &group : report.data.groups) {
        m_groupStarts.append(m_count);
        m_count += 2 + int(group.rows.size());
    }
    ++m_count; // the report footer
}

ReportLines::Line ReportLines::captions() const
{
    Line line{{}, Shade::Band, false};
    for (int c = 0; c < m_definition.columns.size(); ++c)
        line.cells.append({m_definition.columns[c].caption, c, 1,
                           isNumeric(m_definition.columns[c].format), true});
    return line;
}

ReportLines::Line ReportLines::line(int index) const
{
    if (index >= m_count - 1)
        return sums(QStringLiteral("Grand Total"), m_report.data.grandSums, true);
    // The group is the one before the first start beyond the index. With starts 0 and 5, index 4
    // falls in group 0 at offset 4, which is past its 3 rows and so its footer; index 5 is the
    // header of group 1.
    const auto after = std::upper_bound(m_groupStarts.cbegin(), m_groupStarts.cend(), index);
    const qsizetype g = std::distance(m_groupStarts.cbegin(), after) - 1;
    const ReportGroup &group = m_report.data.groups[g];
    const int offset = index - m_groupStarts[g];
    const int columns = int(m_definition.columns.size());
    if (offset == 0)
        return Line{{{m_definition.groupLabel + QStringLiteral(": ") + group.key, 0, columns, false, true}},
                    Shade::Group, false};
    if (offset > group.rows.size())
        return sums(QStringLiteral("Total for ") + group.key, group.sums, false);
    // Offset 0 is the header, so offset 1 is the first row. A row shorter than the columns prints
    // empty cells.
    const QVariantList &row = group.rows[offset - 1];
    Line line;
    for (int c = 0; c < columns; ++c) {
        const FieldFormat format = m_definition.columns[c].format;
        line.cells.append({fieldText(row.value(c), format), c, 1, isNumeric(format), false});
    }
    return line;
}

// The label fills the cells before the first summed column; each sum stands under its own
// column.
ReportLines::Line ReportLines::sums(const QString &label, const QList<Money> &values, bool grand) const
{
    Line line{{}, grand ? Shade::Band : Shade::None, true};
    // Without sums this stays the column count, and the label takes the whole row.
    int firstSum = int(m_definition.columns.size());
    for (const ReportSum &sum : m_definition.sums)
        firstSum = std::min(firstSum, m_definition.columnOf(sum.field));
    // When the first column is summed there is no room for the label and it is left out.
    if (firstSum > 0)
        line.cells.append({label, 0, firstSum, true, true});
    QList<bool> summed(m_definition.columns.size(), false);
    for (int i = 0; i < m_definition.sums.size(); ++i) {
        const ReportSum &sum = m_definition.sums[i];
        const int column = m_definition.columnOf(sum.field);
        summed[column] = true;
        // Values are matched to the definition's sums by position, not by field.
        line.cells.append({values.value(i).text(grand ? sum.grandMask : sum.groupMask), column, 1,
                           true, true});
    }
    // The columns after the first sum without one stay empty cells of the row.
    for (int c = std::max(firstSum, 0); c < summed.size(); ++c) {
        if (!summed[c])
            line.cells.append({QString(), c, 1, false, true});
    }
    return line;
}

QString ReportLines::text() const
{
    const auto lineText = [](const Line &line) {
        QStringList cells;
        for (const Cell &cell : line.cells)
            cells.append(cell.text);
        return cells.join(QLatin1Char('\t'));
    };
    QString text = m_report.title + QLatin1Char('\n') + lineText(captions()) + QLatin1Char('\n');
    for (int i = 0; i < m_count; ++i)
        text += lineText(line(i)) + QLatin1Char('\n');
    return text;
}

} // namespace kuv
