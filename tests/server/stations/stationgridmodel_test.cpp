// The station grid's cursor: its columns and their formats, which cells the operator may
// type into, what a typed cell stores, the cursor's position across re-reads, and the marks
// of stations whose link is not as it should be.

#include "server/core/globalvariables.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/stationlinks.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <QSignalSpy>

#include <functional>
#include <iterator>

using namespace kuv;
namespace {

using Col = StationGridModel::Column;

// Joins the station database of StationFixture with a grid model that reads it. Tests write
// through f, by way of its helpers or plain SQL, and then call loaded() or refresh(), because the
// model shows the rows it last read.
class StationGridModelTest : public ::testing::Test
{
protected:
    // Uses EXPECT because an ASSERT can stand only in a function returning void; a failed read is
    // reported but the test goes on. The reference returned lets a test chain its next call.
    StationGridModel &loaded()
    {
        EXPECT_TRUE(model.refresh());
        return model;
    }

    // Asks for the default role, the text a view would paint. Rows are positions in the sorted
    // grid, not the order in which stations were added.
    QString shown(int row, int column) const
    {
        return model.data(model.index(row, column)).toString();
    }

    // Reads the flag a view consults before it opens an editor. What setData() accepts is tested
    // apart from it.
    bool editable(int row, int column) const
    {
        return model.flags(model.index(row, column)).testFlag(Qt::ItemIsEditable);
    }

    // Must be declared before model, whose initialiser takes the database from it. Members are
    // destroyed in reverse order, so the database also outlives the model.
    StationFixture f;
    StationGridModel model{f.cafe.db()};
};

TEST_F(StationGridModelTest, ColumnsCarryTheirCaptionsAndFormats)
{
    // The 12 minutes of use put the start at 9:48. Minutes are shown with one decimal, ties going
    // up: 12.35 must read 12.4 and 62.65 must read 62.7. The doubles nearest to both lie just
    // below the tie, so plain formatting to one digit would give 12.3 and 62.6.
    f.addStationInUse(QStringLiteral("PC07"), 12,
                      {{PcColumn::RATEPERHOUR, 1234.5}, {PcColumn::USED, 12.35},
                       {PcColumn::REMAIN, 62.65}, {PcColumn::PAUSEMIN, 0.67},
                       {PcColumn::SETMIN, 60}, {PcColumn::ADVPAY, 5},
                       {PcColumn::FREEMIN, 15}});
    loaded();
    const struct {
        Col column;
        const char *caption;
        const char *text;
    } columns[] = {
        {Col::ComputerName, "Computer Name", "PC07"},
        {Col::IpAddress, "IP Address", "127.0.0.5"},
        {Col::StartTime, "Start Time", "12/13/2026 9:48:00 AM"},
        {Col::RatePerHour, "R/Hr", "Php1,234.50"},
        {Col::UsedMinutes, "U. Min", "12.4"},
        {Col::RemainMinutes, "R. Min", "62.7"},
        {Col::PausedMinutes, "P. Min", "0.7"},
        {Col::InitialMinutes, "I. Min", "60.0"},
        {Col::LoginName, "Login Name", "Anonymous"},
        {Col::Status, "Status", "STARTED"},
        {Col::AdvancePayment, "Adv P", "Php5.00"},
        {Col::FreeMinutes, "Free", "15.0"},
        {Col::Link, "Link", ""}, // no links shown: see StationGridLinks
    };
    // A column added to the model without a line in this table fails here, before the loop could
    // pass over it.
    ASSERT_EQ(model.columnCount(), int(std::size(columns)));
    for (const auto &c : columns) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(model.headerData(c.column, Qt::Horizontal).toString(), QLatin1String(c.caption));
        EXPECT_EQ(shown(0, c.column), QLatin1String(c.text));
    }
}

// However its history left it, an idle station is "FREE"; what asks for the operator stays.
TEST_F(StationGridModelTest, AFreeStationHasOneStatusWord)
{
    // NEW, STOP, OPEN and a blank status all read FREE on an idle station, whereas TIME'S UP and
    // DEAD are shown as stored. The two rows in use show that their words are left alone too.
    const struct {
        const char *stored;
        bool inUse;
        const char *shown;
    } cases[] = {
        {"NEW", false, "FREE"},  {"STOP", false, "FREE"},   {"OPEN", false, "FREE"},
        {" ", false, "FREE"},    {"TIME'S UP", false, "TIME'S UP"},
        {"DEAD", false, "DEAD"}, {"STARTED", true, "STARTED"}, {"PAUSE", true, "PAUSE"},
    };
    int number = 0;
    for (const auto &c : cases) {
        // Padding to two digits makes the names sort in the order of the table, which is what lets
        // the second loop use a grid row as an index into cases.
        const QString name = QStringLiteral("PC%1").arg(++number, 2, 10, QLatin1Char('0'));
        if (c.inUse)
            f.addStationInUse(name, 5, {{PcColumn::STATUS, QLatin1String(c.stored)}});
        else
            f.addStation(name, QStringLiteral("127.0.0.5"), {{PcColumn::STATUS, QLatin1String(c.stored)}});
    }
    loaded();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].stored);
        EXPECT_EQ(shown(row, Col::Status), QLatin1String(cases[row].shown));
    }
}

// The Status cell tells at a glance: free, in use, ending soon (5 minutes or less of a usage
// with an end), time's up, paused.
TEST_F(StationGridModelTest, TheStatusCellColoursWhatTheStationNeeds)
{
    // Five minutes left of 60 is already ending soon, so the limit itself is included. A SETMIN of
    // 9999 is open time and stays in the in-use colour even with 2 minutes left. A paused usage
    // with 3 left keeps the paused colour: the pause outranks the nearing end.
    const struct {
        const char *name;
        bool inUse;
        const char *status;
        double setMin, remain;
        QColor colour; // invalid: none
    } cases[] = {
        {"free", false, "STOP", 0, 0, QColor()},
        {"in use", true, "STARTED", 60, 30, StationGridModel::IN_USE_COLOUR},
        {"ending soon", true, "STARTED", 60, 5, StationGridModel::ENDING_SOON_COLOUR},
        {"open time never ends soon", true, "STARTED", 9999, 2, StationGridModel::IN_USE_COLOUR},
        {"time's up", false, "TIME'S UP", 60, 0, StationGridModel::TIMES_UP_COLOUR},
        {"paused", true, "PAUSE", 60, 3, StationGridModel::PAUSED_COLOUR},
    };
    int number = 0;
    for (const auto &c : cases) {
        // Numbered as in the test above, so that grid rows and table rows match.
        const QString name = QStringLiteral("PC%1").arg(++number, 2, 10, QLatin1Char('0'));
        const PcFields fields{{PcColumn::STATUS, QLatin1String(c.status)},
                              {PcColumn::SETMIN, c.setMin},
                              {PcColumn::REMAIN, c.remain}};
        if (c.inUse)
            f.addStationInUse(name, 1, fields);
        else
            f.addStation(name, QStringLiteral("127.0.0.5"), fields);
    }
    loaded();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].name);
        const QVariant background = model.index(row, Col::Status).data(Qt::BackgroundRole);
        // A cell without a background returns an invalid QVariant, which converts to the same
        // invalid QColor that the free row expects.
        EXPECT_EQ(background.value<QColor>(), cases[row].colour);
    }
}

// The café sets how near its end a usage is "ending soon", for the grid as for the board.
TEST_F(StationGridModelTest, EndingSoonFollowsTheCafesMinutes)
{
    // With the limit at 10 the 8 remaining minutes count as ending soon; under the 5 minutes of
    // the test above they would not.
    GlobalVariables::write(f.cafe.db(), ENDING_SOON_VARIABLE, QStringLiteral("10"));
    f.addStationInUse(QStringLiteral("PC01"), 1, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 8}});
    loaded();
    EXPECT_EQ(model.index(0, Col::Status).data(Qt::BackgroundRole).value<QColor>(),
              StationGridModel::ENDING_SOON_COLOUR);

    // With the limit at 0, the same 8 minutes are an ordinary usage again.
    GlobalVariables::write(f.cafe.db(), ENDING_SOON_VARIABLE, QStringLiteral("0"));
    loaded();
    EXPECT_EQ(model.index(0, Col::Status).data(Qt::BackgroundRole).value<QColor>(),
              StationGridModel::IN_USE_COLOUR);
}

TEST_F(StationGridModelTest, IdleStationShowsNoStartTimeAndAfternoonStartsShowPm)
{
    f.addStation(QStringLiteral("PC01"), QStringLiteral("127.0.0.5"));
    // Set before PC02 is added, because a usage with 0 minutes used starts at the clock's present
    // time. The expected text pads minutes and seconds to two digits but not the hour.
    f.clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    f.addStationInUse(QStringLiteral("PC02"), 0, {});
    loaded();
    EXPECT_EQ(shown(0, Col::StartTime), QString());
    EXPECT_EQ(shown(1, Col::StartTime), QStringLiteral("12/13/2026 1:05:09 PM"));
}

TEST_F(StationGridModelTest, RowsAreListedByStationNumber)
{
    // Added out of order, so a grid that listed stations as they were inserted would show PC3
    // first.
    for (const char *name : {"PC3", "PC1", "PC2"})
        f.addStation(QLatin1String(name), QStringLiteral("127.0.0.5"));
    loaded();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(shown(0, Col::ComputerName), QStringLiteral("PC1"));
    EXPECT_EQ(shown(2, Col::ComputerName), QStringLiteral("PC3"));
}

// Walks every column of an idle and a used station under both rights, so a column that becomes
// editable by mistake is caught too.
TEST_F(StationGridModelTest, OnlyIdleNamesAddressesIdleMinutesAndAdvancePaymentTakeTyping)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStationInUse(QStringLiteral("PC2"), 5, {{PcColumn::SETMIN, 30}});
    loaded();
    const QList<int> nameAndAddress{Col::ComputerName, Col::IpAddress};
    for (NameAddressEditing rights : {NameAddressEditing::Locked, NameAddressEditing::Editable}) {
        model.setNameAddressEditing(rights);
        for (int row : {0, 1}) {
            // PC1 sorts first and is the idle one; PC2 in row 1 is in use.
            const bool idle = row == 0;
            for (int column = 0; column < Col::COLUMN_COUNT; ++column) {
                // The starting assumption for each cell: the advance payment takes typing whatever
                // the rights and the usage. The two conditions below replace it for the name, the
                // address and the initial minutes.
                bool expected = column == Col::AdvancePayment;
                if (nameAndAddress.contains(column))
                    expected = rights == NameAddressEditing::Editable && idle;
                if (column == Col::InitialMinutes)
                    expected = idle;
                EXPECT_EQ(editable(row, column), expected)
                    << "row " << row << " column " << column << " rights " << int(rights);
            }
        }
    }
}

TEST_F(StationGridModelTest, TypedCellsAreStoredAsTheirColumnsHoldThem)
{
    // What is stored can differ from what was typed. Blanks around a number are dropped, an empty
    // minutes cell becomes 0, and 1.23456 is kept to four decimals as 1.2346. A long name is cut
    // to its first 30 characters, which here end with the word "than". The apostrophe in O'Brien
    // must survive the way into the database.
    const struct {
        Col column;
        const char *typed;
        const char *field;
        QVariant stored;
    } cases[] = {
        {Col::InitialMinutes, "45", "SETMIN", 45.0},
        {Col::InitialMinutes, " 12.5 ", "SETMIN", 12.5},
        {Col::InitialMinutes, "", "SETMIN", 0.0},
        {Col::AdvancePayment, "12.50", "ADVPAY", 12.5},
        {Col::AdvancePayment, "1.23456", "ADVPAY", 1.2346},
        {Col::IpAddress, "127.0.0.9", "IP", QStringLiteral("127.0.0.9")},
        {Col::ComputerName, "O'Brien's corner", "PCNO", QStringLiteral("O'Brien's corner")},
        {Col::ComputerName, "A station name far longer than thirty characters", "PCNO",
         QStringLiteral("A station name far longer than")},
    };
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}, {PcColumn::ADVPAY, 3}});
    // Name and address cells take typing only with these rights, and then only while the station
    // is idle, as this one is.
    loaded().setNameAddressEditing(NameAddressEditing::Editable);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases run one after another on the same station, so each write meets what the
        // earlier ones left.
        ASSERT_TRUE(model.setData(model.index(0, c.column), QString::fromLatin1(c.typed)));
        const QVariant stored = f.station(id)[QLatin1String(c.field)];
        // The type of the expected value picks the comparison: numbers as doubles, names and
        // addresses as text.
        if (c.stored.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble());
        else
            EXPECT_EQ(stored.toString(), c.stored.toString());
        // Renaming must not detach the grid's row from its station: the id stays the same after
        // every write.
        EXPECT_EQ(model.rows().at(0).id, id);
    }
}

TEST_F(StationGridModelTest, CellsThatTakeNoTypingWriteNothing)
{
    const qint64 id = f.addStationInUse(QStringLiteral("PC1"), 5,
                                        {{PcColumn::SETMIN, 30}, {PcColumn::REMAIN, 25}});
    loaded();
    // The first two columns never take typing; the other two refuse because this station is in
    // use. setData() is called directly, without the look at flags() that a view takes first, so
    // the model has to refuse by itself.
    for (Col column : {Col::RemainMinutes, Col::FreeMinutes, Col::InitialMinutes, Col::ComputerName}) {
        SCOPED_TRACE(int(column));
        EXPECT_FALSE(model.setData(model.index(0, column), QStringLiteral("99")));
    }
    // Read back from the database, since a returned false alone would not prove that nothing was
    // written.
    const QVariantMap row = f.station(id);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("REMAIN")].toDouble(), 25);
    EXPECT_DOUBLE_EQ(row[QStringLiteral("SETMIN")].toDouble(), 30);
    EXPECT_EQ(row[QStringLiteral("PCNO")].toString(), QStringLiteral("PC1"));
}

TEST_F(StationGridModelTest, InitialMinutesOfAStationStartedSinceTheGridReadItAreKept)
{
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}});
    loaded();
    // Makes sure the grid still believes the station idle. Otherwise the refusal below could come
    // from the model's own row and would say nothing about a usage it has not seen yet.
    ASSERT_TRUE(editable(0, Col::InitialMinutes));
    // A member logs in at the station while the operator is typing.
    f.exec(QStringLiteral("UPDATE PC SET START = ?, SETMIN = 120 WHERE PCID = ?"), {f.when(0), id});

    // The model's row is out of date here, so the write has to depend on the database's present
    // START. Storing the 30 would overwrite the 120 minutes of a usage that is already running.
    EXPECT_FALSE(model.setData(model.index(0, Col::InitialMinutes), QStringLiteral("30")));
    EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("SETMIN")].toDouble(), 120);
    // No refresh() is called in between: the refused write must itself bring the row up to date,
    // so the operator sees 120.0 and the cell is closed.
    EXPECT_EQ(shown(0, Col::InitialMinutes), QStringLiteral("120.0"));
    EXPECT_FALSE(editable(0, Col::InitialMinutes));
}

TEST_F(StationGridModelTest, ReReadKeepsTheCursorOnItsPosition)
{
    // PC2 is added before PC1 but sorts behind it, so row 1 is found by station number and not by
    // the order of insertion.
    const qint64 second = f.addStation(QStringLiteral("PC2"), QStringLiteral("127.0.0.6"));
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStation(QStringLiteral("PC3"), QStringLiteral("127.0.0.7"));
    loaded();
    EXPECT_EQ(model.currentRow(), 0);
    model.setCurrentRow(1);
    f.exec(QStringLiteral("UPDATE PC SET STATUS = 'RQ30' WHERE PCID = ?"), {second});

    ASSERT_TRUE(model.refresh());
    EXPECT_EQ(model.currentRow(), 1);
    // Guards the dereferences that follow. currentStation() is empty when the cursor is at its
    // end.
    ASSERT_TRUE(model.currentStation());
    EXPECT_EQ(model.currentStation()->id, second);
    // The cursor has kept its place and its station, but the row under it must be the one just
    // read, with the new status.
    EXPECT_EQ(model.currentStation()->status, QStringLiteral("RQ30"));
}

TEST_F(StationGridModelTest, TypedTextThatIsNoNumberOrAddressIsRefusedAndTheCellKept)
{
    // "12.5 min" is refused whole rather than read as 12.5, and 300 is too large for a part of an
    // IPv4 address. An empty address is refused too, although an empty minutes cell is stored as
    // 0.
    const struct {
        Col column;
        const char *typed;
        const char *field;
    } cases[] = {
        {Col::InitialMinutes, "12.5 min", "SETMIN"}, {Col::InitialMinutes, "abc", "SETMIN"},
        {Col::AdvancePayment, "none", "ADVPAY"},     {Col::IpAddress, "192.168.1.300", "IP"},
        {Col::IpAddress, "", "IP"},
    };
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"),
                                   {{PcColumn::SETMIN, 60}, {PcColumn::ADVPAY, 3}});
    // Without these rights the address cells would refuse whatever was typed, and the cases for a
    // malformed address would prove nothing.
    loaded().setNameAddressEditing(NameAddressEditing::Editable);
    QStringList refusals;
    QObject::connect(&model, &StationGridModel::refused, [&](const QString &why) { refusals.append(why); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken from the database for each case, so the check does not depend on what addStation()
        // stored.
        const QVariant before = f.station(id)[QLatin1String(c.field)];
        EXPECT_FALSE(model.setData(model.index(0, c.column), QString::fromLatin1(c.typed)));
        EXPECT_EQ(f.station(id)[QLatin1String(c.field)], before);
    }
    // One message for each refused cell: the operator has to be told every time, not only the
    // first.
    EXPECT_EQ(refusals.size(), int(std::size(cases)));
}

// The tick's re-read sorts a renamed station elsewhere: the cursor stays on that station.
TEST_F(StationGridModelTest, ReReadKeepsTheCursorOnItsStationWhereverItIsSorted)
{
    const qint64 renamed = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStation(QStringLiteral("PC2"), QStringLiteral("127.0.0.6"));
    f.addStation(QStringLiteral("PC3"), QStringLiteral("127.0.0.7"));
    // Puts the cursor on PC1, the station about to be renamed.
    loaded().setCurrentRow(0);
    f.exec(QStringLiteral("UPDATE PC SET PCNO = 'PC9' WHERE PCID = ?"), {renamed});

    ASSERT_TRUE(model.refresh());
    // PC9 sorts behind PC2 and PC3, so its station moves from row 0 to row 2 and the cursor goes
    // with it. Staying at row 0 would leave the operator on PC2, and the next command would go to
    // the wrong station.
    EXPECT_EQ(model.currentRow(), 2);
    EXPECT_EQ(model.currentStation()->id, renamed);
    EXPECT_EQ(shown(0, Col::ComputerName), QStringLiteral("PC2"));
    EXPECT_EQ(shown(2, Col::ComputerName), QStringLiteral("PC9"));
}

TEST_F(StationGridModelTest, CursorPastTheRowsReadIsAtItsEnd)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStation(QStringLiteral("PC2"), QStringLiteral("127.0.0.6"));
    // The cursor stands on PC2, the last row, which is then deleted.
    loaded().setCurrentRow(1);
    f.exec(QStringLiteral("DELETE FROM PC WHERE PCNO = 'PC2'"));

    ASSERT_TRUE(model.refresh());
    // The cursor must not slide to PC1: a button pressed next would otherwise act on a station the
    // operator never chose.
    EXPECT_TRUE(model.atEnd());
    EXPECT_FALSE(model.currentStation());
    // It stays there across re-reads until a row is chosen.
    ASSERT_TRUE(model.refresh());
    EXPECT_TRUE(model.atEnd());
    model.setCurrentRow(0);
    EXPECT_FALSE(model.atEnd());
}

TEST_F(StationGridModelTest, EmptyTableIsAtItsEndUntilAStationIsAdded)
{
    loaded();
    EXPECT_TRUE(model.atEnd());
    // The new row is idle and named "New Host", ready for the operator to fill in.
    ASSERT_TRUE(PcTable::addPlaceholder(f.cafe.db()));
    ASSERT_TRUE(model.refresh());
    // An empty grid takes up its first station by itself. This differs from the test above, where
    // the cursor lost its station while another row remained and so waits to be placed.
    ASSERT_FALSE(model.atEnd());
    EXPECT_EQ(model.currentStation()->pcNo, QStringLiteral("New Host"));
}

// Each station on its own address, heard as the case says; the grid marks it with the
// link's text, a background and a tooltip.
struct LinkMarkCase {
    const char *name;
    bool inUse;
    // Plays what the server has heard of the station into the links. The address and the time are
    // passed in because both are known only once the test has made the station.
    std::function<void(StationLinks &, const QString &ip, const QDateTime &now)> heard;
    const char *text;
    // An invalid QVariant means an unmarked cell, which must then have no link tooltip either.
    QVariant background;
};

// Builds a report whose clock equals the given time, so no clock difference can affect the mark
// under test.
StationStateReport showing(StationStateReport::Shows shows, const QDateTime &clock)
{
    StationStateReport report;
    report.shows = shows;
    report.clockMs = clock.toMSecsSinceEpoch();
    return report;
}

// Unreachable first reports a locked screen during a usage, which alone would be a disagreement,
// and is then lost: offline must win in both text and colour. A station never heard from reads
// "unknown" but is not marked. For the refused clock, the 40 passed in appears in the text as +40
// s.
const LinkMarkCase LINK_MARK_CASES[] = {
    {"NeverHeard", false, [](StationLinks &, const QString &, const QDateTime &) {}, "unknown", QVariant()},
    {"OnlineAndAgreeing", true,
     [](StationLinks &l, const QString &ip, const QDateTime &now) {
         l.reportAccepted(ip, showing(StationStateReport::Shows::InUse, now), now);
     },
     "online", QVariant()},
    {"LockedWhileInUse", true,
     [](StationLinks &l, const QString &ip, const QDateTime &now) {
         l.reportAccepted(ip, showing(StationStateReport::Shows::Locked, now), now);
     },
     "online, shows locked while in use", StationGridModel::DISAGREEING_COLOUR},
    {"InUseWhileIdle", false,
     [](StationLinks &l, const QString &ip, const QDateTime &now) {
         l.reportAccepted(ip, showing(StationStateReport::Shows::InUse, now), now);
     },
     "online, shows in use while idle", StationGridModel::DISAGREEING_COLOUR},
    {"Unreachable", true,
     [](StationLinks &l, const QString &ip, const QDateTime &now) {
         l.reportAccepted(ip, showing(StationStateReport::Shows::Locked, now), now);
         l.unreachable(ip);
     },
     "offline: unreachable", StationGridModel::OFFLINE_COLOUR},
    {"RefusingClock", false,
     [](StationLinks &l, const QString &ip, const QDateTime &now) {
         l.refused(ip, StationLink::Reason::Clock, now, 40);
     },
     "refusing: clock (+40 s)", StationGridModel::REFUSING_COLOUR},
};

TEST_F(StationGridModelTest, StationsWhoseLinkIsNotAsItShouldBeAreMarked)
{
    StationLinks links;
    model.showLinks(&links);
    const QDateTime now = f.clock.now();
    int row = 0;
    for (const LinkMarkCase &c : LINK_MARK_CASES) {
        // An address of its own for each station, because links are kept by address and a shared
        // one would carry one case's mark into another row.
        const QString ip = QStringLiteral("127.0.0.%1").arg(60 + row);
        // Starting at 10 keeps every number at two digits, so the grid lists the stations in the
        // order of the table.
        const QString name = QStringLiteral("PC%1").arg(10 + row);
        if (c.inUse) {
            const qint64 id = f.addStationInUse(name, 5, {{PcColumn::REMAIN, 25.0}});
            // addStationInUse() takes no address, so the row gets its own here, before anything is
            // heard from it.
            ASSERT_TRUE(PcTable::update(f.cafe.db(), id, {{PcColumn::IP, ip}}));
        } else {
            f.addStation(name, ip);
        }
        c.heard(links, ip, now);
        ++row;
    }
    loaded();
    ASSERT_EQ(model.rowCount(), int(std::size(LINK_MARK_CASES)));
    row = 0;
    for (const LinkMarkCase &c : LINK_MARK_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(row, Col::Link), QLatin1String(c.text));
        const QModelIndex cell = model.index(row, Col::ComputerName);
        EXPECT_EQ(model.data(cell, Qt::BackgroundRole), c.background);
        // Ties the two marks together: a tooltip beginning with "Link: " must be there exactly
        // when the cell has a background.
        EXPECT_EQ(model.data(cell, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Link: ")),
                  c.background.isValid());
        ++row;
    }
}

TEST_F(StationGridModelTest, ChangedLinkIsAnnouncedToTheView)
{
    StationLinks links;
    model.showLinks(&links);
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    loaded();
    // Created after the load, so signals sent while the grid was filled are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    links.refused(QStringLiteral("127.0.0.5"), StationLink::Reason::WrongKey, f.clock.now());
    // The change concerns one station and must be announced once. The text below is then read
    // without a refresh(), as a view would do on the signal.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(shown(0, Col::Link), QStringLiteral("refusing: wrong key"));
}

} // namespace
