// Zones: a zone's rate and its own schedule lines price its stations that have no rate of
// their own, and no other station; a station's own rate still comes first; a café without
// zones is charged as before. Every amount is worked out by hand.
//
// The clock stands at Sunday 13 December 2026 10:00; each usage ran from 09:00, 60 minutes.
// The café's default rate is 60 an hour; the café's schedule makes 09:00-09:30 cost 30 an
// hour every day. Zone VIP costs 90 an hour and its own line makes Sunday 09:30-10:00 cost
// 120; zone Quiet has no rate and no lines of its own.

#include "server/stations/zones.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

struct ZoneCase {
    const char *name;
    bool cafeHasZones;
    const char *zone;  // nullptr: the station belongs to none
    double ownRate;    // PC.RATEPERHOUR; 0: none
    double amount;
};

void PrintTo(const ZoneCase &c, std::ostream *os)
{
    *os << c.name;
}

class ZoneCharge : public ::testing::TestWithParam<ZoneCase>
{
protected:
    void SetUp() override
    {
        f.setVariable(QStringLiteral("RATEPERHR"), QStringLiteral("60"));
        f.exec(QStringLiteral("INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE) VALUES ('1234567', '09:00', '09:30', 30)"));
    }

    void makeZones()
    {
        const Result<Zone> vip = Zones::add(f.cafe.db(), QStringLiteral("VIP"), 90);
        ASSERT_TRUE(vip) << vip.error().toStdString();
        ASSERT_TRUE(Zones::add(f.cafe.db(), QStringLiteral("Quiet"), 0));
        f.exec(QStringLiteral("INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE, ZONE) VALUES ('7', '09:30', '10:00', 120, ?)"),
               {vip->id});
    }

    StationFixture f;
};

TEST_P(ZoneCharge, TheZonesRateAndScheduleHoldWhereTheStationHasNoRateOfItsOwn)
{
    const ZoneCase &c = GetParam();
    if (c.cafeHasZones)
        makeZones();
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 60,
                                        {{PcColumn::SETMIN, 60}, {PcColumn::USED, 60}, {PcColumn::REMAIN, 0},
                                         {PcColumn::RATEPERHOUR, c.ownRate}});
    if (c.zone) {
        const auto zone = Zones::named(f.cafe.db(), QLatin1String(c.zone));
        ASSERT_TRUE(zone && *zone);
        ASSERT_TRUE(Zones::assign(f.cafe.db(), QStringLiteral("PC1"), (*zone)->id));
    }
    ConsoleInputs inputs = f.inputs();
    inputs.defaultRate = QStringLiteral("60");

    f.operations.StopStation(id, inputs);

    const QList<QVariantMap> records = f.usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records.first()[QStringLiteral("USEDMINS")].toDouble(), 60);
    EXPECT_DOUBLE_EQ(records.first()[QStringLiteral("AMOUNT")].toDouble(), c.amount);
}

const ZoneCase CASES[] = {
    // 30 minutes at 30 (15) + 30 at the default 60 (30).
    {"CafeWithoutZones", false, nullptr, 0, 45},
    {"NoZoneInACafeWithZones", true, nullptr, 0, 45},
    // 30 at 30 (15) + 30 at the station's 40 (20).
    {"NoZoneOwnRate", true, nullptr, 40, 35},
    // The zone's line replaces the café's: 30 at the zone's 90 (45) + 30 at 120 (60).
    {"ZoneRateAndLines", true, "VIP", 0, 105},
    // The station's own rate outside the zone's line: 30 at 40 (20) + 30 at 120 (60).
    {"ZoneLinesOwnRate", true, "VIP", 40, 80},
    // A zone without a rate or lines: the default and the café's schedule, 15 + 30.
    {"ZoneWithoutRateOrLines", true, "Quiet", 0, 45},
    {"ZoneWithoutRateOrLinesOwnRate", true, "Quiet", 40, 35},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZoneCharge, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A start writes the rate the usage runs at: the rate asked, else the zone's, else the default.
TEST(ZoneStart, AStationWithoutARateStartsAtItsZonesRate)
{
    const struct {
        const char *zone;
        qint16 rateArgument;
        double rate;
    } cases[] = {{nullptr, 0, 60}, {"VIP", 0, 90}, {"Quiet", 0, 60}, {"VIP", 25, 25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "no zone");
        StationFixture f;
        f.setVariable(QStringLiteral("RATEPERHR"), QStringLiteral("60"));
        ASSERT_TRUE(Zones::add(f.cafe.db(), QStringLiteral("VIP"), 90));
        ASSERT_TRUE(Zones::add(f.cafe.db(), QStringLiteral("Quiet"), 0));
        const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                       {{PcColumn::STATUS, QStringLiteral("STOP")}});
        if (c.zone)
            ASSERT_TRUE(Zones::assign(f.cafe.db(), QStringLiteral("PC1"),
                                      (*Zones::named(f.cafe.db(), QLatin1String(c.zone)))->id));
        f.operations.StartStation(id, c.rateArgument, f.inputs(QStringLiteral("30")));
        EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("RATEPERHOUR")].toDouble(), c.rate);
    }
}

TEST(Zones, NamesAreUniqueAndARemovedZoneTakesItsLinesAlong)
{
    StationFixture f;
    const Result<Zone> vip = Zones::add(f.cafe.db(), QStringLiteral(" VIP "), 90);
    ASSERT_TRUE(vip);
    EXPECT_EQ(vip->name, QStringLiteral("VIP"));
    EXPECT_FALSE(Zones::add(f.cafe.db(), QStringLiteral("vip"), 50));
    EXPECT_FALSE(Zones::add(f.cafe.db(), QString(), 50));
    EXPECT_FALSE(Zones::add(f.cafe.db(), QStringLiteral("Cheap"), -1));
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(Zones::assign(f.cafe.db(), QStringLiteral("PC1"), vip->id));
    f.exec(QStringLiteral("INSERT INTO RATESCHEDULE (DAYS, FROMTIME, TOTIME, RATE, ZONE) VALUES ('7', '09:30', '10:00', 120, ?)"),
           {vip->id});
    EXPECT_EQ(Zones::stationZoneNames(f.cafe.db())->value(QStringLiteral("PC1")), QStringLiteral("VIP"));

    ASSERT_TRUE(Zones::remove(f.cafe.db(), vip->id));
    EXPECT_TRUE(Zones::stationZoneNames(f.cafe.db())->isEmpty());
    EXPECT_TRUE(f.rowsOf(QStringLiteral("SELECT * FROM RATESCHEDULE"), {}).isEmpty());
    EXPECT_TRUE(Zones::list(f.cafe.db())->isEmpty());
}

} // namespace
