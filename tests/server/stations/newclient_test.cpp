// "&New Client": who may add a station, the one placeholder at a time, and the tick.

#include "server/stations/newclient.h"
#include "server/stations/stationstatus.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// One press of the button: who is logged in, whether the grid has a station, where its cursor
// stands, and the outcome expected.
struct PermissionCase {
    const char *name;
    const char *userName;
    bool tableEmpty;
    GridCursor cursor;
    AddStationOutcome outcome;
};

// Lets gtest print the case name instead of the bytes of the struct.
void PrintTo(const PermissionCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewClientPermission : public ::testing::TestWithParam<PermissionCase>
{
protected:
    StationFixture f;
};

TEST_P(NewClientPermission, AddsAPlaceholderOnlyForAdminOrAnEmptyGrid)
{
    const PermissionCase &c = GetParam();
    if (!c.tableEmpty)
        f.addStation(u"PC01"_s, u"127.0.0.11"_s);
    // Taken after the optional PC01 was added, so it is 1 or 0 and serves as the reference for a
    // refused press.
    const qsizetype before = f.rowsOf(u"SELECT * FROM PC"_s, {}).size();
    // Switched on beforehand, so that the last check can show that the tick is still running after
    // both an added and a refused placeholder.
    f.tick.switchOn();

    const AddStationResult result = AddStation(f.cafe.db(), f.tick, QString::fromLatin1(c.userName),
                                               c.cursor);

    EXPECT_EQ(result.outcome, c.outcome);
    const QList<QVariantMap> placeholders =
        f.rowsOf(u"SELECT * FROM PC WHERE PCNO = 'New Host'"_s, {});
    if (c.outcome == AddStationOutcome::Added) {
        // Both checks are fatal, because the lines below read the first row and dereference the
        // id.
        ASSERT_EQ(placeholders.size(), 1);
        ASSERT_TRUE(result.placeholderId.has_value());
        EXPECT_EQ(placeholders[0][u"PCID"_s].toLongLong(), *result.placeholderId);
        EXPECT_EQ(placeholders[0][u"IP"_s].toString(), u"N/A"_s);
        EXPECT_EQ(placeholders[0][u"STATUS"_s].toString(), StationStatus::NEW);
        // A placeholder has not begun a usage, so its start must be NULL rather than some default
        // moment.
        EXPECT_TRUE(placeholders[0][u"START"_s].isNull());
    } else {
        EXPECT_TRUE(placeholders.isEmpty());
        // A refusal must leave the table as it was, not merely without a placeholder.
        EXPECT_EQ(f.rowsOf(u"SELECT * FROM PC"_s, {}).size(), before);
    }
    EXPECT_TRUE(f.tick.isOn());
}

// The name is compared trimmed and in lower case, so " Admin " passes as admin. maria is refused
// while PC01 exists but may add the first station to an empty grid.
const PermissionCase PERMISSION_CASES[] = {
    {"Admin", "admin", false, GridCursor::OnStation, AddStationOutcome::Added},
    {"AdminTrimmedAndLowered", " Admin ", false, GridCursor::OnStation, AddStationOutcome::Added},
    {"OtherAdministrator", "maria", false, GridCursor::OnStation, AddStationOutcome::NotAllowed},
    {"NobodyLoggedIn", "SYSTEM", false, GridCursor::OnStation, AddStationOutcome::NotAllowed},
    {"AnybodyOnAnEmptyGrid", "maria", true, GridCursor::AtEnd, AddStationOutcome::Added},
};

INSTANTIATE_TEST_SUITE_P(NewClient, NewClientPermission, ::testing::ValuesIn(PERMISSION_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The second press adds nothing and returns the id of the waiting placeholder, so the table holds
// two rows: PC01 and the placeholder. Once that row is renamed to PC02, a third press adds a new
// row with another id, which makes three.
TEST(NewClient, OnePlaceholderAtATimeUntilItIsNamed)
{
    StationFixture f;
    f.addStation(u"PC01"_s, u"127.0.0.11"_s);

    const AddStationResult first = AddStation(f.cafe.db(), f.tick, u"admin"_s, GridCursor::OnStation);
    const AddStationResult second = AddStation(f.cafe.db(), f.tick, u"admin"_s, GridCursor::OnStation);

    EXPECT_EQ(first.outcome, AddStationOutcome::Added);
    EXPECT_EQ(second.outcome, AddStationOutcome::PlaceholderExists);
    EXPECT_EQ(second.placeholderId, first.placeholderId);
    EXPECT_EQ(f.rowsOf(u"SELECT * FROM PC"_s, {}).size(), 2);

    // The operator names it: the next press adds a new one.
    f.exec(u"UPDATE PC SET PCNO = 'PC02', IP = '127.0.0.12' WHERE PCID = ?"_s, {*first.placeholderId});
    const AddStationResult third = AddStation(f.cafe.db(), f.tick, u"admin"_s, GridCursor::OnStation);
    EXPECT_EQ(third.outcome, AddStationOutcome::Added);
    EXPECT_NE(third.placeholderId, first.placeholderId);
    EXPECT_EQ(f.rowsOf(u"SELECT * FROM PC"_s, {}).size(), 3);
}

TEST(NewClient, APaddedPlaceholderCountsButOtherCaseDoesNot)
{
    StationFixture f;
    // Blanks around the name do not hide a placeholder: this row is found and its id returned.
    const qint64 padded = f.addStation(u" New Host "_s, u"N/A"_s);

    const AddStationResult found = AddStation(f.cafe.db(), f.tick, u"admin"_s, GridCursor::OnStation);
    EXPECT_EQ(found.outcome, AddStationOutcome::PlaceholderExists);
    EXPECT_EQ(found.placeholderId, padded);

    // The comparison respects case, so "new host" is an ordinary station name and the next press
    // adds a placeholder.
    f.exec(u"UPDATE PC SET PCNO = 'new host' WHERE PCID = ?"_s, {padded});
    EXPECT_EQ(AddStation(f.cafe.db(), f.tick, u"admin"_s, GridCursor::OnStation).outcome,
              AddStationOutcome::Added);
}

} // namespace
