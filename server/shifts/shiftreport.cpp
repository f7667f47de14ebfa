/*
 * Lays out shift accounts as a report, one group per shift: its cash records first, then six lines
 * with the drawer's figures. The figures come ready from the account; only the two column sums are
 * added up here, per shift and then over all shifts.
 */
#include "server/shifts/shiftreport.h"

#include "server/core/db/sqldialect.h"

namespace kuv {

namespace {

// A figure line of a shift, under the columns of its cash records: the label in the first
// column, the amount under CASH RECEiVED.
QVariantList figureRow(const QString &label, const std::optional<Money> &amount)
{
    // Five cells, as in a cash record's row, so the amount must stay fourth to fall under the
    // received cash. Without an amount the cell is left null, not 0.
    return {label, QVariant(), QVariant(), amount ? QVariant(amount->toDouble()) : QVariant(), QVariant()};
}

ReportGroup shiftGroup(const ShiftAccount &account)
{
    ReportGroup group;
    group.key = shiftHeading(account.shift);
    Money totals;
    Money received;
    // The sums are taken from the cash records alone. The figure lines are appended afterwards and
    // stay out of them; otherwise the float and the expected cash would count as received.
    for (const ShiftCashEntry &entry : account.cash) {
        group.rows.append({entry.pcNo, toDbDateTime(entry.start), entry.total.toDouble(),
                           entry.received.toDouble(), entry.change.toDouble()});
        totals = totals.plus(entry.total).value_or(totals);
        received = received.plus(entry.received).value_or(received);
    }
    const ShiftFigures &figures = account.figures;
    group.rows.append(figureRow(QStringLiteral("Opening float"), account.shift.openingFloat));
    group.rows.append(figureRow(QStringLiteral("Cash taken"), figures.cashTaken));
    group.rows.append(figureRow(QStringLiteral("Change given"), figures.changeGiven));
    group.rows.append(figureRow(QStringLiteral("Expected cash"), figures.expected));
    // Both this line and the difference have an empty cell while the shift is open.
    group.rows.append(figureRow(QStringLiteral("Counted cash"), account.shift.counted));
    group.rows.append(figureRow(QStringLiteral("Difference"), account.difference()));
    group.sums = QList<Money>{totals, received};
    return group;
}

} // namespace

QString shiftHeading(const Shift &shift)
{
    const QString closed = shift.isOpen() ? QStringLiteral("open") : toDbDateTime(shift.closed);
    // An open shift 7 of MARIA reads "7 MARIA", the opening time, then "- open". The three texts
    // go in with one call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("%1 %2 %3 - %4").arg(shift.id).arg(shift.admin, toDbDateTime(shift.opened), closed);
}

QString shiftReportTitle(const Shift &shift)
{
    return QStringLiteral("SHIFT REPORT %1").arg(shift.id);
}

QString dayShiftReportTitle(const QDate &day)
{
    // The ISO form is the same in every locale.
    return QStringLiteral("SHIFT REPORT FOR ") + day.toString(Qt::ISODate);
}

// Keeps the order of `shifts`. An empty list gives a report without groups and two grand sums of
// 0.
ReportContent shiftReport(const QList<ShiftAccount> &shifts, const QString &title)
{
    ReportContent report;
    report.layout = ReportLayoutId::PrtShift;
    report.title = title;
    Money totals;
    Money received;
    for (const ShiftAccount &account : shifts) {
        ReportGroup group = shiftGroup(account);
        // The grand sums build on the groups' sums, in the same order: bill totals first, received
        // cash second.
        totals = totals.plus(group.sums.value(0)).value_or(totals);
        received = received.plus(group.sums.value(1)).value_or(received);
        report.data.groups.append(group);
    }
    report.data.grandSums = QList<Money>{totals, received};
    return report;
}

} // namespace kuv
