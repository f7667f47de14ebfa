// Where a usage's rate comes from: the default rate, the minimum charge percent and the rate
// picked for a station.

#include "server/stations/rates.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Checks how the default rate and the minimum percent are read from stored variables, then runs
// whole usages through start, tick and stop to see which rate reaches the usage record. The
// table-driven tests build a new fixture for each case, so a variable stored by one case cannot be
// found by the next. A null id stands for a variable that was not stored.
TEST(Rates, DefaultRateAsStoredByExactName)
{
    const struct {
        const char *id;
        const char *value;
        const char *expected;
    } cases[] = {
        {nullptr, nullptr, "0"},
        {"RATEPERHR", "35.50", "35.50"},
        {"RATEPERHR", "thirty", "thirty"},
        {" RATEPERHR", "35", "0"},
    };
    for (const auto &c : cases) {
        StationFixture f;
        if (c.id)
            f.setVariable(QLatin1String(c.id), QLatin1String(c.value));
        EXPECT_EQ(Rates::DefaultRatePerHr(f.cafe.db()), QLatin1String(c.expected)) << c.expected;
    }
}

TEST(Rates, MinimumPercentFoundByTrimmedName)
{
    // Blanks around the name are ignored, unlike with the default rate, but the name must
    // otherwise match. A value that is no number counts as 0.
    const struct {
        const char *id;
        const char *value;
        double expected;
    } cases[] = {
        {nullptr, nullptr, 0},
        {"MINIMUM_%_RATEPERHR", "50", 50},
        {"  MINIMUM_%_RATEPERHR ", "25.5", 25.5},
        {"MINIMUM_%_RATEPERHR", "half", 0},
        {"MINIMUM_RATEPERHR", "50", 0},
    };
    for (const auto &c : cases) {
        StationFixture f;
        if (c.id)
            f.setVariable(QLatin1String(c.id), QLatin1String(c.value));
        EXPECT_DOUBLE_EQ(Rates::MinMinRatePerHr(f.cafe.db()), c.expected) << c.expected;
    }
}

TEST(Rates, NamedRatesWithTheSameDescriptionAreAllOffered)
{
    StationFixture f;
    f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES ('Regular', 20), "
                          "('Regular', 25), ('Gaming', 40)"));

    const auto rates = Rates::namedRates(f.cafe.db());

    ASSERT_TRUE(rates.has_value());
    ASSERT_EQ(rates->size(), 3);
    EXPECT_EQ((*rates)[1].description, QStringLiteral("Regular"));
    EXPECT_EQ((*rates)[1].rate, Money::fromWhole(25));
    EXPECT_EQ((*rates)[2].rate, Money::fromWhole(40));
}

TEST(Rates, RatePickedDuringTheUsageChargesTheWholeUsage)
{
    StationFixture f;
    f.setVariable(QStringLiteral("MINIMUM_%_RATEPERHR"), QStringLiteral("0"));
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}, {PcColumn::RATEPERHOUR, 20}});
    f.operations.StartStation(id, 0, f.inputs());
    f.clock.advanceSeconds(30 * 60);
    f.operations.Tick();

    EXPECT_TRUE(f.operations.SelectRate(id, *Money::fromWhole(40)));
    EXPECT_TRUE(f.tick.isOn());
    f.operations.StopStation(id, f.inputs());

    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("RATEPERHOUR")].toDouble(), 40);
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("AMOUNT")].toDouble(), 20);
}

TEST(Rates, StationWithoutRateStartedWithoutDefaultIsChargedByTheDefaultField)
{
    StationFixture f;
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}});
    f.operations.StartStation(id, 0, f.inputs());
    // This is the premise of the test: with no rate in the row and no RATEPERHR stored, the start
    // leaves the rate at 0.
    ASSERT_EQ(f.station(id)[QStringLiteral("RATEPERHOUR")].toDouble(), 0);
    f.clock.advanceSeconds(45 * 60);
    f.operations.Tick();

    ConsoleInputs inputs = f.inputs();
    // The default is handed over only at the stop, so it can affect nothing but the charge.
    inputs.defaultRate = QStringLiteral("30");
    f.operations.StopStation(id, inputs);

    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("RATEPERHOUR")].toDouble(), 0);
    // 45 minutes at 30 an hour make 22.5, although the record's own rate column stays 0.
    EXPECT_DOUBLE_EQ(f.usageRecords()[0][QStringLiteral("AMOUNT")].toDouble(), 22.5);
}

} // namespace
