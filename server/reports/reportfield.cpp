/*
 * Turns one database value into the text a report prints, with the column's format choosing the
 * number mask or the date form.
 */
#include "server/reports/reportfield.h"

#include "common/dateformats.h"
#include "common/numbermask.h"
#include "server/core/db/sqldialect.h"

namespace kuv {

namespace {

QString momentText(const QVariant &value)
{
    const QDateTime when = fromDbDateTime(value);
    // A value that gives no valid moment is printed as it came, so the reader still sees what the
    // field holds.
    if (!when.isValid())
        return value.toString();
    return usDate(when.date()) + QLatin1Char(' ') + clockTextShort(when.time());
}

} // namespace

QString fieldText(const QVariant &value, FieldFormat format)
{
    if (value.isNull())
        return {};
    switch (format) {
    case FieldFormat::Text:
        return value.toString();
    case FieldFormat::Money:
        return formatNumber(value.toDouble(), NumberMask::Thousands2);
    case FieldFormat::WholeMinutes:
        return formatNumber(value.toDouble(), NumberMask::ThousandsWhole);
    case FieldFormat::Minutes:
        return formatNumber(value.toDouble(), NumberMask::Fixed2);
    case FieldFormat::DateTime:
        return momentText(value);
    }
    return value.toString();
}

} // namespace kuv
