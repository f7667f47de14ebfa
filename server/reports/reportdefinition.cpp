/*
 * Holds the fixed table of report layouts: for each, the parent table that forms the groups, the
 * detail table and its fields, the printed columns and the summed fields. buildDefinitions()
 * assembles the list once and reportDefinition() hands out references into it by enum value. The
 * data side and the layout side thus work from the same column order, which columnOf() translates
 * from a field name to a position.
 */
#include "server/reports/reportdefinition.h"

namespace kuv {

namespace {

using F = FieldFormat;

// Captions and field names pass through QLatin1String, so the literals given here have to stay
// within Latin-1.
ReportColumn column(const char *caption, const char *field, FieldFormat format)
{
    return ReportColumn{QLatin1String(caption), QLatin1String(field), format};
}

// Usage records (ACCOUNTING) are printed per station or per administrator.
const QList<ReportColumn> &usageColumnsPerStation()
{
    // Leaves out PCNO, which is the group's key in the per-station report and so already stands in
    // the group header.
    static const QList<ReportColumn> columns = {
        column("MEMBER:", "MEMBER", F::Text),
        column("AMOUNT:", "AMOUNT", F::Money),
        column("USED MINS:", "USEDMINS", F::WholeMinutes),
        column("START:", "START", F::DateTime),
        column("PAUSE MINS:", "PAUSEMIN", F::Minutes),
        column("FREE MINS:", "FREEMIN", F::Minutes),
        column("RATE/HR:", "RATEPERHOUR", F::Money),
    };
    return columns;
}

const QList<ReportColumn> &usageColumnsPerAdministrator()
{
    // PCNO is a column here because one administrator's group can span several stations. The order
    // differs from the per-station list too: AMOUNT is at position 2 here and at 1 there, so
    // positions must be looked up per definition.
    static const QList<ReportColumn> columns = {
        column("PCNO:", "PCNO", F::Text),
        column("START:", "START", F::DateTime),
        column("AMOUNT:", "AMOUNT", F::Money),
        column("MEMBER:", "MEMBER", F::Text),
        column("USED MINS:", "USEDMINS", F::WholeMinutes),
        column("FREE MINS:", "FREEMIN", F::Minutes),
        column("PAUSE MINS:", "PAUSEMIN", F::Minutes),
        column("RATE/HR:", "RATEPERHOUR", F::Money),
    };
    return columns;
}

// The entries must stand in the order of ReportLayoutId, because reportDefinition() uses the enum
// value as the index.
QList<ReportDefinition> buildDefinitions()
{
    const QString station = QStringLiteral("Host Name");
    const QString administrator = QStringLiteral("Administrator");
    const QString amount = QStringLiteral("AMOUNT");
    // Each entry fills ReportDefinition by position, so a member added or moved in the struct
    // shifts the values here. In PrtDay, each PC row forms a group and its ACCOUNTING rows are
    // matched by PCNO. Every summed field is also a printed column, which the footer needs to
    // place the sum; CHANGE shows that a money column may go without one. BILLOTHERS is the one
    // table read with a DateSerial moment.
    return {
        {ReportLayoutId::PrtDay, QStringLiteral("frmPrtDay"), QStringLiteral("Income Per Computer -"),
         QStringLiteral("PC"), QStringLiteral("PCNO"), station, QStringLiteral("ACCOUNTING"),
         QStringLiteral("PCNO"), QStringLiteral("ID"), MomentKind::DateTime,
         usageColumnsPerStation(), {{amount, NumberMask::MoneyPHP, NumberMask::MoneyPhp}}},
        {ReportLayoutId::PrtAdmin, QStringLiteral("frmPrtAdmin"),
         QStringLiteral("Income Per Administrator -"), QStringLiteral("USERS"),
         QStringLiteral("USERNAME"), administrator, QStringLiteral("ACCOUNTING"),
         QStringLiteral("ADMIN"), QStringLiteral("ID"), MomentKind::DateTime,
         usageColumnsPerAdministrator(), {{amount, NumberMask::MoneyPhp, NumberMask::MoneyPHP}}},
        {ReportLayoutId::PrtOthersAdmin, QStringLiteral("frmPrtOthersAdmin"),
         QStringLiteral("Other Income -"), QStringLiteral("USERS"), QStringLiteral("USERNAME"),
         administrator, QStringLiteral("BILLOTHERS"), QStringLiteral("ADMIN"),
         QStringLiteral("BILLOTHERSID"), MomentKind::DateSerial,
         {column("PCNO:", "PCNO", F::Text), column("DESCRIPTION :", "DESCRIPT", F::Text),
          column("AMOUNT:", "AMOUNT", F::Money), column("MEMBER:", "MEMBER", F::Text)},
         {{amount, NumberMask::MoneyPhp, NumberMask::MoneyPhp}}},
        {ReportLayoutId::PrtCash, QStringLiteral("frmPrtCash"), QStringLiteral("Cash Count -"),
         QStringLiteral("USERS"), QStringLiteral("USERNAME"), administrator, QStringLiteral("CASH"),
         QStringLiteral("ADMIN"), QStringLiteral("ID"), MomentKind::DateTime,
         {column("PCNO:", "PCNO", F::Text), column("START:", "START", F::DateTime),
          column("AMOUNT:", "TOTALAMT", F::Money), column("CASH RECEiVED:", "CASHRECV", F::Money),
          column("CHANGE/BALANCE:", "CHANGE", F::Money)},
         {{QStringLiteral("TOTALAMT"), NumberMask::MoneyPhp, NumberMask::MoneyPHP},
          {QStringLiteral("CASHRECV"), NumberMask::Thousands2, NumberMask::Thousands2}}},
        {ReportLayoutId::PrtShift, QStringLiteral("frmPrtShift"), QStringLiteral("Shift Report -"),
         QStringLiteral("SHIFTS"), QStringLiteral("ID"), QStringLiteral("Shift"), QStringLiteral("CASH"),
         QStringLiteral("SHIFT"), QStringLiteral("ID"), MomentKind::DateTime,
         {column("PCNO:", "PCNO", F::Text), column("START:", "START", F::DateTime),
          column("AMOUNT:", "TOTALAMT", F::Money), column("CASH RECEiVED:", "CASHRECV", F::Money),
          column("CHANGE/BALANCE:", "CHANGE", F::Money)},
         {{QStringLiteral("TOTALAMT"), NumberMask::MoneyPhp, NumberMask::MoneyPHP},
          {QStringLiteral("CASHRECV"), NumberMask::Thousands2, NumberMask::Thousands2}}},
        {ReportLayoutId::PrtZone, QStringLiteral("frmPrtZone"), QStringLiteral("Income Per Zone -"),
         QStringLiteral("ZONES"), QStringLiteral("NAME"), QStringLiteral("Zone"), QStringLiteral("ACCOUNTING"),
         QStringLiteral("PCNO"), QStringLiteral("ID"), MomentKind::DateTime,
         {column("PCNO:", "PCNO", F::Text), column("MEMBER:", "MEMBER", F::Text),
          column("AMOUNT:", "AMOUNT", F::Money), column("USED MINS:", "USEDMINS", F::WholeMinutes),
          column("START:", "START", F::DateTime), column("RATE/HR:", "RATEPERHOUR", F::Money)},
         {{amount, NumberMask::MoneyPHP, NumberMask::MoneyPhp}}},
    };
}

} // namespace

// The match is exact, including case, and the first hit wins. In the cash report TOTALAMT gives 2
// and CASHRECV gives 3.
int ReportDefinition::columnOf(const QString &field) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].field == field)
            return i;
    }
    return -1;
}

const ReportDefinition &reportDefinition(ReportLayoutId id)
{
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends, so callers may hold the returned reference.
    static const QList<ReportDefinition> definitions = buildDefinitions();
    return definitions[int(id)];
}

} // namespace kuv
