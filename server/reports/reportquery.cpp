#include "server/reports/reportquery.h"

#include "common/rounding.h"
#include "server/core/dateserial.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

const QString CHILD = QStringLiteral("C");

// The filter as a condition on the detail table (called C) and its bound values.
struct Condition {
    QString sql;
    QVariantList values;
};

QVariant momentValue(MomentKind kind, const QDateTime &when)
{
    if (kind == MomentKind::DateSerial)
        return toDateSerial(when);
    return toDbDateTime(when);
}

Condition conditionOf(const ReportDefinition &definition, const ReportFilter &filter)
{
    QStringList parts{QStringLiteral("C.START >= ?"), QStringLiteral("C.START < ?")};
    QVariantList values{momentValue(definition.moment, filter.from),
                        momentValue(definition.moment, filter.until)};
    if (filter.paid != PaidFilter::All) {
        parts.append(filter.paid == PaidFilter::Paid ? QStringLiteral("C.PAID <> ?")
                                                     : QStringLiteral("C.PAID = ?"));
        values.append(0);
    }
    if (filter.members == Membership::NonMembersOnly) {
        parts.append(QStringLiteral("C.MEMBERFLAG = ?"));
        values.append(0);
    }
    return {parts.join(QLatin1String(" AND ")), values};
}

// One row per detail row, and one row without detail fields for a group that has none:
// group key, the detail row's key (null for an empty group), then the printed fields.
QString reportSql(const ReportDefinition &d, const QString &condition)
{
    QStringList fields{QStringLiteral("G.GROUPKEY"), CHILD + QLatin1Char('.') + d.keyField};
    for (const ReportColumn &column : d.columns)
        fields.append(CHILD + QLatin1Char('.') + column.field);
    const QString childKey = QStringLiteral("COALESCE(C.%1, '')").arg(d.groupField);
    return QStringLiteral("SELECT %1 FROM (SELECT COALESCE(P.%2, '') AS GROUPKEY FROM %3 P "
                          "UNION SELECT %4 FROM %5 C WHERE %6) G "
                          "LEFT JOIN %5 C ON %4 = G.GROUPKEY AND %6 "
                          "ORDER BY G.GROUPKEY, C.START, C.%7")
        .arg(fields.join(QLatin1String(", ")), d.parentKey, d.parentTable, childKey, d.table,
             condition, d.keyField);
}

// Money is summed in ten-thousandths, the unit it is stored in, so sums do not drift.
qint64 tenThousandths(const QVariant &value)
{
    return std::llround(roundCurrency(value.toDouble()) * 10000.0);
}

double fromTenThousandths(qint64 units)
{
    return double(units) / 10000.0;
}

class SumBuilder
{
public:
    explicit SumBuilder(const ReportDefinition &definition)
    {
        for (const ReportSum &sum : definition.sums)
            m_columns.append(definition.columnOf(sum.field));
        m_group.fill(0, m_columns.size());
        m_grand.fill(0, m_columns.size());
    }

    void add(const QVariantList &row)
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            const qint64 units = tenThousandths(row.value(m_columns[i]));
            m_group[i] += units;
            m_grand[i] += units;
        }
    }

    // The sums of the group so far; starts the next group at 0.
    QList<double> takeGroup()
    {
        QList<double> sums;
        for (qint64 &units : m_group) {
            sums.append(fromTenThousandths(units));
            units = 0;
        }
        return sums;
    }

    QList<double> grand() const
    {
        QList<double> sums;
        for (qint64 units : m_grand)
            sums.append(fromTenThousandths(units));
        return sums;
    }

private:
    QList<int> m_columns;
    QList<qint64> m_group;
    QList<qint64> m_grand;
};

} // namespace

std::optional<ReportData> readReport(const QSqlDatabase &db, const ReportDefinition &definition,
                                     const ReportFilter &filter, QString *error)
{
    const Condition condition = conditionOf(definition, filter);
    // The condition appears twice: once to find groups without a parent, once for the rows.
    const QVariantList values = condition.values + condition.values;
    auto query = runQuery(db, reportSql(definition, condition.sql), values);
    if (!succeeded(query, error))
        return std::nullopt;

    ReportData data;
    SumBuilder sums(definition);
    const int fieldCount = int(definition.columns.size());
    while (query->next()) {
        const QString key = query->value(0).toString();
        if (data.groups.isEmpty() || data.groups.last().key != key) {
            if (!data.groups.isEmpty())
                data.groups.last().sums = sums.takeGroup();
            data.groups.append(ReportGroup{key, {}, {}});
        }
        if (query->value(1).isNull())
            continue; // a group without detail rows
        QVariantList row;
        for (int i = 0; i < fieldCount; ++i)
            row.append(query->value(2 + i));
        sums.add(row);
        data.groups.last().rows.append(row);
    }
    if (query->lastError().isValid()) {
        if (error)
            *error = query->lastError().text();
        return std::nullopt;
    }
    if (!data.groups.isEmpty())
        data.groups.last().sums = sums.takeGroup();
    data.grandSums = sums.grand();
    // Engines sort text by their own collation; the report's order must not depend on it.
    std::stable_sort(data.groups.begin(), data.groups.end(),
                     [](const ReportGroup &a, const ReportGroup &b) { return a.key < b.key; });
    return data;
}

} // namespace kuv
