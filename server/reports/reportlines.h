#pragma once

#include "server/reports/reportcontent.h"

#include <QList>
#include <QString>

namespace kuv {

// A report's bands as lines of cells, one line a printed row: the page header (the column
// captions, repeated at the top of every page), per group a header with the group's label
// and key, its detail rows and a footer with its sums, and at the end the report footer with
// the grand sums. A line is made when it is asked for, so a report of many rows costs no more
// than its content.
class ReportLines
{
public:
    enum class Shade { None, Band, Group };

    struct Cell {
        QString text;
        int column = 0;
        int span = 1;
        bool alignRight = false;
        bool bold = false;
    };

    struct Line {
        QList<Cell> cells;
        Shade shade = Shade::None;
        bool ruleAbove = false; // the sums are set off from the rows above them
    };

    explicit ReportLines(const ReportContent &report);

    // The lines after the captions, in order (every group's lines and the report footer).
    int count() const { return m_count; }
    Line line(int index) const;
    Line captions() const;

    // The report as text: the title, the captions and every line, cells apart by tabs.
    QString text() const;

private:
    Line sums(const QString &label, const QList<Money> &sums, bool grand) const;

    const ReportContent &m_report;
    const ReportDefinition &m_definition;
    QList<int> m_groupStarts; // the index of each group's header line
    int m_count = 0;
};

} // namespace kuv
