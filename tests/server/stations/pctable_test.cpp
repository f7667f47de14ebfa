// The PC table's one reader and writer: what each call reads and writes, and the engine's
// message when the table cannot be read or written.

#include "server/stations/pctable.h"
#include "server/stations/stationstatus.h"
#include "support/refusingtrigger.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Calls PcTable directly on a fresh database in each test and checks both the Result it returns
// and the rows it leaves. A Result holds either a value or an error text, so tests assert success
// before they use the value. Failures are brought about in the database itself, by a trigger that
// refuses updates or by dropping the table. Lists of rows are cut down to their station numbers,
// which makes order and content comparable in one step.
QStringList numbersOf(const QList<PcRow> &rows)
{
    QStringList numbers;
    for (const PcRow &row : rows)
        numbers.append(row.pcNo);
    return numbers;
}

} // namespace

TEST(PcTable, AMissingRowFailsWithoutAMessage)
{
    StationFixture f;
    const qint64 id = f.addStation(u"PC01"_s, u"127.0.0.11"_s, {{PcColumn::ADVPAY, 5.0}});

    const Result<PcRow> found = PcTable::read(f.cafe.db(), id);
    ASSERT_TRUE(found) << found.error().toStdString();
    EXPECT_EQ(found->pcNo, u"PC01"_s);
    EXPECT_EQ(found->advPay, Money::fromWhole(5));

    const Result<PcRow> missing = PcTable::read(f.cafe.db(), id + 1);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.error().isEmpty());
}

TEST(PcTable, RowsComeInTheAskedOrder)
{
    StationFixture f;
    // Insertion, number and address order all differ here, so no order can pass for another: by
    // key 02, 03, 01, by number 01, 02, 03, and by address 02, 01, 03.
    f.addStation(u"PC02"_s, u"127.0.0.1"_s);
    f.addStation(u"PC03"_s, u"127.0.0.3"_s);
    f.addStation(u"PC01"_s, u"127.0.0.2"_s);
    const struct {
        PcOrder order;
        QStringList numbers;
    } cases[] = {
        {PcOrder::ByKey, {u"PC02"_s, u"PC03"_s, u"PC01"_s}},
        {PcOrder::ByPcNo, {u"PC01"_s, u"PC02"_s, u"PC03"_s}},
        {PcOrder::ByIp, {u"PC02"_s, u"PC01"_s, u"PC03"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.order));
        const Result<QList<PcRow>> rows = PcTable::readAll(f.cafe.db(), c.order);
        ASSERT_TRUE(rows) << rows.error().toStdString();
        EXPECT_EQ(numbersOf(*rows), c.numbers);
    }
}

TEST(PcTable, WhoIsPresentAndWhichStationsAreIdle)
{
    StationFixture f;
    f.addStationInUse(u"PC02"_s, 5, {{PcColumn::MEMBER, u"dora"_s}});
    f.addStation(u"PC03"_s, u"127.0.0.3"_s);
    f.addStation(u"PC01"_s, u"127.0.0.1"_s);

    // A member is matched exactly: neither another case nor a trailing blank finds dora.
    const struct {
        const char *member;
        bool present;
    } cases[] = {{"dora", true}, {"Dora", false}, {"dora ", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        const Result<bool> present = PcTable::memberPresent(f.cafe.db(), QString::fromLatin1(c.member));
        ASSERT_TRUE(present) << present.error().toStdString();
        EXPECT_EQ(*present, c.present);
    }
    // PC02 is in use and drops out. The others come sorted by number, although PC03 was added
    // before PC01.
    EXPECT_EQ(PcTable::idleStationNumbers(f.cafe.db()).valueOr({}), (QStringList{u"PC01"_s, u"PC03"_s}));
}

TEST(PcTable, WritesReachOnlyTheRowsTheyName)
{
    StationFixture f;
    const qint64 first = f.addStation(u"PC01"_s, u"127.0.0.1"_s,
                                      {{PcColumn::ADVPAY, 20.0}, {PcColumn::STATUS, u""_s}});
    const qint64 second = f.addStation(u"PC02"_s, u"127.0.0.2"_s,
                                       {{PcColumn::ADVPAY, 30.0}, {PcColumn::STATUS, u"STOP"_s}});
    f.exec(u"UPDATE PC SET FREEMIN = NULL WHERE PCID = ?"_s, {first});
    const QSqlDatabase db = f.cafe.db();

    // An advance payment is settled only while it is still the amount the bill used.
    ASSERT_TRUE(PcTable::settleAdvancePayment(db, first, *Money::fromWhole(20)));
    ASSERT_TRUE(PcTable::settleAdvancePayment(db, second, *Money::fromWhole(20)));
    ASSERT_TRUE(PcTable::zeroWhereEmpty(db, PcColumn::FREEMIN));
    ASSERT_TRUE(PcTable::replaceStatus(db, u""_s, StationStatus::BLANK));

    EXPECT_EQ(f.station(first)[u"ADVPAY"_s].toDouble(), 0.0);
    EXPECT_EQ(f.station(second)[u"ADVPAY"_s].toDouble(), 30.0);
    EXPECT_FALSE(f.station(first)[u"FREEMIN"_s].isNull());
    EXPECT_EQ(f.station(first)[u"FREEMIN"_s].toDouble(), 0.0);
    EXPECT_EQ(f.station(first)[u"STATUS"_s].toString(), StationStatus::BLANK);
    EXPECT_EQ(f.station(second)[u"STATUS"_s].toString(), u"STOP"_s);

    ASSERT_TRUE(PcTable::insert(db, {{PcColumn::PCNO, u"H127.0.0.9"_s}, {PcColumn::IP, u"127.0.0.9"_s}}));
    ASSERT_TRUE(PcTable::remove(db, first));
    EXPECT_EQ(numbersOf(PcTable::readAll(db, PcOrder::ByKey).valueOr({})),
              (QStringList{u"PC02"_s, u"H127.0.0.9"_s}));
}

// The hardware address a station is woken by and the zone it is charged in: each write
// reaches the station named (its number's spaces aside) and no other.
TEST(PcTable, HardwareAddressesAndZonesReachOnlyTheStationNamed)
{
    StationFixture f;
    const qint64 first = f.addStation(u"PC01 "_s, u" 127.0.0.1"_s);
    const qint64 second = f.addStation(u"PC02"_s, u"127.0.0.2"_s);
    const QSqlDatabase db = f.cafe.db();

    ASSERT_TRUE(PcTable::setHardwareAddress(db, u" PC01"_s, u"00:1a:2b:3c:4d:5e"_s));
    EXPECT_EQ(PcTable::pcNoWithoutHardwareAddress(db, u"127.0.0.1"_s).valueOr(u"?"_s), std::nullopt);
    EXPECT_EQ(PcTable::pcNoWithoutHardwareAddress(db, u"127.0.0.2"_s).valueOr(std::nullopt), u"PC02"_s);
    const QList<PcHardwareAddress> addresses = PcTable::readHardwareAddresses(db).valueOr({});
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].ip, u"127.0.0.1"_s);
    EXPECT_EQ(addresses[0].mac, u"00:1a:2b:3c:4d:5e"_s);
    EXPECT_TRUE(addresses[1].mac.isEmpty());
    ASSERT_TRUE(PcTable::setHardwareAddress(db, u"PC01"_s, std::nullopt));
    EXPECT_TRUE(f.station(first)[u"MAC"_s].isNull());

    f.exec(u"INSERT INTO ZONES (ID, NAME, RATE) VALUES (7, 'VIP', 90), (8, 'Quiet', 45)"_s);
    ASSERT_TRUE(PcTable::setZone(db, u"PC01"_s, 7));
    ASSERT_TRUE(PcTable::setZone(db, u"PC02"_s, 8));
    EXPECT_EQ(PcTable::zoneOf(db, first).valueOr(std::nullopt), 7);
    EXPECT_EQ(PcTable::zones(db).valueOr({}), (QHash<QString, qint64>{{u"PC01"_s, 7}, {u"PC02"_s, 8}}));
    ASSERT_TRUE(PcTable::clearZone(db, 7));
    EXPECT_EQ(PcTable::zoneOf(db, first).valueOr(0), std::nullopt);
    EXPECT_EQ(PcTable::zoneOf(db, second).valueOr(std::nullopt), 8);
    ASSERT_TRUE(PcTable::setZone(db, u"PC02"_s, std::nullopt));
    EXPECT_TRUE(PcTable::zones(db).valueOr({{u"?"_s, 0}}).isEmpty());
}

TEST(PcTable, ThePlaceholderIsAddedOnce)
{
    StationFixture f;
    const Result<qint64> added = PcTable::addPlaceholder(f.cafe.db());
    ASSERT_TRUE(added) << added.error().toStdString();
    // The second call finds the placeholder already there and returns its key, so repeated calls
    // do not pile up rows.
    const Result<qint64> again = PcTable::addPlaceholder(f.cafe.db());
    ASSERT_TRUE(again) << again.error().toStdString();
    EXPECT_EQ(*again, *added);
    const QVariantMap row = f.station(*added);
    EXPECT_EQ(row[u"PCNO"_s].toString(), PcTable::PLACEHOLDER_PCNO);
    EXPECT_EQ(row[u"STATUS"_s].toString(), StationStatus::NEW);
}

TEST(PcTable, AFailedWriteCarriesTheEnginesMessage)
{
    StationFixture f;
    // The station has to be in use, as otherwise there would be no running usage to build the time
    // update from.
    const qint64 id = f.addStationInUse(u"PC01"_s, 5, {{PcColumn::SETMIN, 30.0}});
    // From here on each UPDATE of PC is refused while reads still work, so the row is set up
    // beforehand and the running usages can be read afterwards.
    refuseChange(f.cafe.db(), u"PC"_s, u"UPDATE"_s, u"no writing today"_s);
    const QSqlDatabase db = f.cafe.db();
    const Result<QList<RunningUsage>> running = PcTable::readRunningUsages(db);
    ASSERT_TRUE(running) << running.error().toStdString();
    ASSERT_EQ(running->size(), 1);
    const TimeUpdate update = timeUpdate(running->first(), StoredMoment::of(f.clock.now()));

    // Each write aims at the existing row. The status replacement looks for STARTED because that
    // is what the row holds, which gives it something to change.
    const std::function<Result<void>()> writes[] = {
        [&] { return PcTable::update(db, id, {{PcColumn::STATUS, u"RQ5"_s}}); },
        [&] { return PcTable::writeTimeUpdates(db, {update}); },
        [&] { return PcTable::replaceStatus(db, u"STARTED"_s, u"STOP"_s); },
    };
    for (const auto &write : writes) {
        const Result<void> written = write();
        EXPECT_FALSE(written);
        EXPECT_TRUE(written.error().contains(u"no writing today"_s)) << written.error().toStdString();
    }
    // Neither RQ5 nor STOP got through, so a refused write leaves the row as it was.
    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), u"STARTED"_s);
}

TEST(PcTable, AMissingTableFailsEveryRead)
{
    StationFixture f;
    f.exec(u"DROP TABLE PC"_s);
    const QSqlDatabase db = f.cafe.db();
    const QString errors[] = {
        PcTable::read(db, 1).error(),
        PcTable::readAll(db, PcOrder::ByIp).error(),
        PcTable::readByIp(db, u"127.0.0.1"_s).error(),
        PcTable::idleStationNumbers(db).error(),
        PcTable::memberPresent(db, u"dora"_s).error(),
        PcTable::readRunningUsages(db).error(),
        PcTable::addPlaceholder(db).error(),
        PcTable::readHardwareAddresses(db).error(),
        PcTable::pcNoWithoutHardwareAddress(db, u"127.0.0.1"_s).error(),
        PcTable::zoneOf(db, 1).error(),
        PcTable::zones(db).error(),
    };
    for (const QString &error : errors)
        EXPECT_TRUE(error.contains(u"pc"_s, Qt::CaseInsensitive)) << error.toStdString();
}
