#include "server/reports/reportquery.h"

#include "common/rounding.h"
#include "server/core/dateserial.h"
#include "server/core/db/sqldialect.h"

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

// One row per station (administrator) of the parent table, without detail fields, and one
// row per detail row that the filter lets through: group key, the detail row's key (null for
// a parent row), its START, then the printed fields. The detail rows are found through the
// filter alone (by the index on START), never by comparing a computed key with the parent's.
QString reportSql(const ReportDefinition &d, const QString &condition)
{
    QStringList parentFields{QStringLiteral("COALESCE(P.%1, '')").arg(d.parentKey),
                             QStringLiteral("NULL"), QStringLiteral("NULL")};
    QStringList childFields{QStringLiteral("COALESCE(C.%1, '')").arg(d.groupField),
                            CHILD + QLatin1Char('.') + d.keyField, QStringLiteral("C.START")};
    for (const ReportColumn &column : d.columns) {
        parentFields.append(QStringLiteral("NULL"));
        childFields.append(CHILD + QLatin1Char('.') + column.field);
    }
    return QStringLiteral("SELECT %1 FROM %2 P UNION ALL SELECT %3 FROM %4 C WHERE %5 "
                          "ORDER BY 1, 3, 2")
        .arg(parentFields.join(QLatin1String(", ")), d.parentTable,
             childFields.join(QLatin1String(", ")), d.table, condition);
}

// Read forward only: the driver then keeps no copy of the rows already read.
bool runForwardOnly(QSqlQuery &query, const ReportStatement &statement, QString *error)
{
    query.setForwardOnly(true);
    bool ran = query.prepare(statement.sql);
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    ran = ran && query.exec();
    if (!ran && error)
        *error = query.lastError().text();
    return ran;
}

// How often the rows read are told and the stop asked for.
constexpr int ROWS_BETWEEN_CHECKS = 1024;

// Money is summed in ten-thousandths, the unit it is stored in, so sums do not drift.
qint64 tenThousandths(const QVariant &value)
{
    return Money::fromStored(value.toDouble()).units();
}

Money fromTenThousandths(qint64 units)
{
    return Money::fromUnits(units).value_or(Money());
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
    QList<Money> takeGroup()
    {
        QList<Money> sums;
        for (qint64 &units : m_group) {
            sums.append(fromTenThousandths(units));
            units = 0;
        }
        return sums;
    }

    QList<Money> grand() const
    {
        QList<Money> sums;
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

ReportStatement reportStatement(const ReportDefinition &definition, const ReportFilter &filter)
{
    const Condition condition = conditionOf(definition, filter);
    return {reportSql(definition, condition.sql), condition.values};
}

std::optional<ReportData> readReport(const QSqlDatabase &db, const ReportDefinition &definition,
                                     const ReportFilter &filter, QString *error,
                                     ReportProgress *progress)
{
    QSqlQuery query(db);
    if (!runForwardOnly(query, reportStatement(definition, filter), error))
        return std::nullopt;

    ReportData data;
    SumBuilder sums(definition);
    const int fieldCount = int(definition.columns.size());
    int rowsRead = 0;
    while (query.next()) {
        if (progress && ++rowsRead % ROWS_BETWEEN_CHECKS == 0) {
            if (progress->cancelled()) {
                if (error)
                    *error = QLatin1String(REPORT_CANCELLED);
                return std::nullopt;
            }
            progress->advanced(rowsRead, 0);
        }
        const QString key = query.value(0).toString();
        if (data.groups.isEmpty() || data.groups.last().key != key) {
            if (!data.groups.isEmpty())
                data.groups.last().sums = sums.takeGroup();
            data.groups.append(ReportGroup{key, {}, {}});
        }
        if (query.value(1).isNull())
            continue; // a group without detail rows
        QVariantList row;
        for (int i = 0; i < fieldCount; ++i)
            row.append(query.value(3 + i));
        sums.add(row);
        data.groups.last().rows.append(row);
    }
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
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
