#pragma once

#include "common/money.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace kuv {

// One group of a report: its key (a station number or an administrator's name), its detail
// rows and its sums.
struct ReportGroup {
    QString key;
    QList<QVariantList> rows; // each row's fields in the order of the definition's columns
    QList<Money> sums; // in the order of the definition's sums
};

// A report's content, ready to be laid out: the groups in order and the grand sums.
struct ReportData {
    QList<ReportGroup> groups;
    QList<Money> grandSums;
};

} // namespace kuv
