/*
 * Adds up usage income by zone over a span of days. The zones are listed first and each gets an
 * empty group; then one pass over the usage rows files every row under its station's zone and adds
 * its amount to that group and to the grand total. The first failure, of the zone list or of the
 * query, ends the report with its error.
 */
#include "server/reports/zoneincome.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/zones.h"

#include <QSqlQuery>

namespace kuv {

namespace {

// A station listed twice counts once: its zone is read per station number.
const QString ROWS = QStringLiteral(
    "SELECT A.PCNO, A.MEMBER, A.AMOUNT, A.USEDMINS, A.START, A.RATEPERHOUR, "
    "(SELECT MAX(Z.NAME) FROM PC P JOIN ZONES Z ON Z.ID = P.ZONE WHERE TRIM(P.PCNO) = TRIM(A.PCNO)) "
    "FROM ACCOUNTING A WHERE A.START >= ? AND A.START < ? ORDER BY A.START, A.ID");

// Finds the group by exact key or appends one with a single zero sum, so sums[0] can be used at
// once. The reference is good only until the next call, as an append may move the groups.
ReportGroup &groupOf(QList<ReportGroup> &groups, const QString &key)
{
    for (ReportGroup &group : groups) {
        if (group.key == key)
            return group;
    }
    groups.append(ReportGroup{key, {}, {Money()}});
    return groups.last();
}

} // namespace

Result<ReportContent> zoneIncomeReport(const QSqlDatabase &cafe, const QDate &from, const QDate &until,
                                       const QString &title)
{
    const Result<QList<Zone>> zones = Zones::list(cafe);
    if (!zones)
        return Failure{zones.error()};
    // Both bounds are midnights: with `until` one day after `from`, exactly one day is counted.
    Result<QSqlQuery> query = runQuery(cafe, ROWS, {toDbDateTime(QDateTime(from, QTime(0, 0))),
                                                    toDbDateTime(QDateTime(until, QTime(0, 0)))});
    if (!query)
        return Failure{query.error()};
    ReportContent report;
    report.layout = ReportLayoutId::PrtZone;
    report.title = title;
    QList<ReportGroup> &groups = report.data.groups;
    // Done before the rows are read, so zones without income appear too, in the order of the zone
    // list.
    for (const Zone &zone : *zones)
        groupOf(groups, zone.name);
    Money total;
    while (query->next()) {
        const QString zone = query->value(6).toString();
        // The zone is null when the station has none or is not found; it then reads as an empty
        // text.
        ReportGroup &group = groupOf(groups, zone.isEmpty() ? NO_ZONE : zone);
        group.rows.append({query->value(0), query->value(1), query->value(2), query->value(3),
                           query->value(4), query->value(5)});
        const Money amount = Money::fromStored(query->value(2).toDouble());
        group.sums[0] = group.sums[0].plus(amount).value_or(group.sums[0]);
        total = total.plus(amount).value_or(total);
    }
    // The stations in no zone come after the zones.
    const auto none = std::find_if(groups.begin(), groups.end(), [](const ReportGroup &g) { return g.key == NO_ZONE; });
    // Moves that one group to the end and keeps the others in order: A, No zone, B becomes A, B,
    // No zone.
    if (none != groups.end())
        std::rotate(none, none + 1, groups.end());
    report.data.grandSums = QList<Money>{total};
    return report;
}

} // namespace kuv
