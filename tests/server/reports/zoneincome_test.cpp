// The usage income per zone: each zone a group with its stations' usage records of the
// period, a zone that earned nothing with a zero sum, the stations in no zone last, a
// station listed twice counted once.

#include "server/core/db/sqlrunner.h"
#include "server/reports/reportlines.h"
#include "server/reports/zoneincome.h"
#include "server/stations/zones.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

void run(const TempCafe &cafe, const QString &sql, const QVariantList &values = {})
{
    QString error;
    ASSERT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
}

void usage(const TempCafe &cafe, const char *pcNo, const char *start, double amount)
{
    run(cafe,
        QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, RATEPERHOUR, AMOUNT, PAID, ADMIN, "
                       "MEMBER, MEMBERFLAG) VALUES (?, ?, 60, 1, 60, ?, 0, 'admin', 'Anonymous', 0)"),
        {QLatin1String(pcNo), QLatin1String(start), amount});
}

TEST(ZoneIncome, EachZoneSumsItsStationsUsageOfThePeriod)
{
    TempCafe cafe;
    const Result<Zone> vip = Zones::add(cafe.db(), QStringLiteral("VIP"), 90);
    ASSERT_TRUE(vip);
    ASSERT_TRUE(Zones::add(cafe.db(), QStringLiteral("Quiet"), 0));
    for (const char *pcNo : {"PC1", "PC2", "PC3", "PC1"})
        run(cafe, QStringLiteral("INSERT INTO PC (PCNO, IP) VALUES (?, '127.0.0.5')"), {QLatin1String(pcNo)});
    ASSERT_TRUE(Zones::assign(cafe.db(), QStringLiteral("PC1"), vip->id));
    ASSERT_TRUE(Zones::assign(cafe.db(), QStringLiteral("PC2"), vip->id));
    usage(cafe, "PC1", "2026-12-13 09:00:00", 90);
    usage(cafe, "PC2", "2026-12-13 23:59:59", 45);
    usage(cafe, "PC3", "2026-12-13 12:00:00", 30);
    usage(cafe, "PC1", "2026-12-14 00:00:00", 1000); // the next day
    usage(cafe, "PC1", "2026-12-12 23:59:59", 2000); // the day before

    const Result<ReportContent> report =
        zoneIncomeReport(cafe.db(), QDate(2026, 12, 13), QDate(2026, 12, 14), QStringLiteral("ZONES"));
    ASSERT_TRUE(report) << report.error().toStdString();
    QStringList keys;
    QList<double> sums;
    for (const ReportGroup &group : report->data.groups) {
        keys.append(group.key);
        sums.append(group.sums.value(0).toDouble());
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Quiet"), QStringLiteral("VIP"), NO_ZONE}));
    EXPECT_EQ(sums, (QList<double>{0, 135, 30}));
    EXPECT_EQ(report->data.grandSums, QList<Money>{Money::fromWhole(165).value()});
    EXPECT_EQ(report->data.groups[1].rows.size(), 2);
    EXPECT_TRUE(ReportLines(*report).text().contains(QStringLiteral("Zone"))) << ReportLines(*report).text().toStdString();
}

} // namespace
