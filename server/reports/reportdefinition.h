#pragma once

#include "common/numbermask.h"

#include <QList>
#include <QString>

namespace kuv {

// The four income report layouts. Each reads one table, groups its rows per station or per
// administrator and prints them in its own banded layout. The shift report prints the cash
// records of each shift with the shift's float, expected and counted cash; the zone report
// prints the usage records per zone of their stations.
enum class ReportLayoutId { PrtDay, PrtAdmin, PrtOthersAdmin, PrtCash, PrtShift, PrtZone };

// How a detail field is printed.
enum class FieldFormat {
    Text,
    Money, // "#,##0.00"
    WholeMinutes, // "#,##0"
    Minutes, // "###0.00"
    DateTime, // "mm/dd/yyyy hh:mm AM/PM", from a DateTime column
};

// How the table keeps the moment START of its rows.
enum class MomentKind { DateTime, DateSerial };

// One column of the detail rows: its caption in the page header and the field it prints.
struct ReportColumn {
    QString caption;
    QString field;
    FieldFormat format = FieldFormat::Text;
};

// A summed field with its masks in the group footer and in the report footer.
struct ReportSum {
    QString field;
    NumberMask groupMask;
    NumberMask grandMask;
};

// A report's data (where the rows come from and how they are grouped) and its layout.
struct ReportDefinition {
    ReportLayoutId id;
    QString layoutName;
    // The fixed beginning of the report window's caption; the report's phrase and date follow.
    QString ownCaption;

    // Every row of the parent table forms a group, with or without detail rows.
    QString parentTable;
    QString parentKey;
    QString groupLabel; // printed before the group's key in the group header

    // The detail rows: rows of `table` whose `groupField` equals the group's key, in START
    // order (ties in the order they were written, by `keyField`).
    QString table;
    QString groupField;
    QString keyField;
    MomentKind moment = MomentKind::DateTime;

    QList<ReportColumn> columns;
    QList<ReportSum> sums;

    // Position of a field among the columns, -1 when it is not printed.
    int columnOf(const QString &field) const;
};

const ReportDefinition &reportDefinition(ReportLayoutId id);

} // namespace kuv
