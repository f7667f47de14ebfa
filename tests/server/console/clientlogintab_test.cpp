// The Client Login tab: its controls, the quick-access menu and its column buttons, what the
// menu's Start and Stop send with the minutes box and the minute kind, the current bill of
// the selected station, and the selection and typing across the tick's re-reads.

#include "server/comms/clientchannel.h"
#include "server/core/activitylog.h"
#include "server/console/clientlogintab.h"
#include "server/console/frmrates.h"
#include "server/console/gridcelldelegate.h"
#include "server/console/stationgrid.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/pctable.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace kuv;
namespace {

using Col = StationGridModel::Column;

// Base of the tests in this file: each test gets a new tab over its own station fixture. Rows go
// into the fixture's database first, refreshStations() brings them into the grid, and then a row
// is selected, because the menu and the bill work on the selected station.
class ClientLoginTabTest : public ::testing::Test
{
protected:
    // The tab is shown at a fixed size because the tests click at cell coordinates, open editors
    // and ask isVisible(), and none of that works on a hidden widget.
    void SetUp() override
    {
        m_tab = std::make_unique<ClientLoginTab>(f.context);
        m_tab->connectOperations(f.operations);
        m_tab->resize(1000, 500);
        m_tab->show();
    }

    // Finds a control by type and object name together, so renaming a control breaks the lookup. A
    // missing one is recorded as a failure, but the test runs on with a null pointer; ASSERT_NE
    // can't be used here because it needs a function that returns void.
    template<typename T>
    T *control(const char *name) const
    {
        T *found = m_tab->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    StationGrid *grid() const { return control<StationGrid>("grdPCLoginGrid"); }
    QLineEdit *minutesBox() const { return control<QLineEdit>("txtAddMinutes"); }
    QComboBox *minuteKind() const { return control<QComboBox>("CombAdditional"); }
    QLabel *bill() const { return control<QLabel>("lblBill"); }

    // Looks among the menu's own actions, not the whole tab, and by object name, so changing a
    // caption doesn't affect the tests that use it.
    QAction *menuItem(const char *name) const
    {
        QAction *found = m_tab->quickAccessMenu()->findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Sets the grid's current cell, which is what the tab and its model follow. The row must
    // already be in the model: call refreshStations() after adding stations and before this.
    void select(int row, int column = Col::ComputerName)
    {
        grid()->setCurrentIndex(grid()->model()->index(row, column));
    }

    // A click on the drop-down button of a cell of the grid.
    void clickColumnButton(int row, int column)
    {
        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the grid, whose origin differs by the headers and frame.
        const QRect cell = grid()->visualRect(grid()->model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          GridCellDelegate::buttonRect(cell).center());
    }

    // Opens the editor of a cell as the operator does (F2) and types `text` over its value.
    QPointer<QLineEdit> typeInto(int row, int column, const QString &text)
    {
        select(row, column);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F2);
        // An item view's editor is a child of its viewport. It is returned as a QPointer because
        // the view deletes the editor after closing it, and the pointer then turns null instead of
        // dangling.
        QPointer<QLineEdit> editor = grid()->viewport()->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            // The editor opens with the cell's present value; without selecting it first, the
            // typed keys would be added to that value instead of replacing it.
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        return editor;
    }

    // The pointer moved over `widget` to `position`, no button held.
    static void movePointer(QWidget *widget, const QPoint &position)
    {
        // The event is built and sent directly, so the widget handles it before this returns and
        // the position of the real mouse cursor plays no part.
        QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // Enter in the editor; the grid writes the cell and closes the editor.
    void commit(QPointer<QLineEdit> editor)
    {
        // A failure here leaves only this helper, not the calling test, which goes on with its
        // next line.
        ASSERT_FALSE(editor.isNull());
        QTest::keyClick(editor, Qt::Key_Return);
        // The view closes an editor through the event loop, so the wait keeps events running for
        // up to two seconds. Hidden counts as closed too, since the deletion can come later than
        // the hiding.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull() || !editor->isVisible(); }, 2000));
    }

    // Declared before the tab on purpose: members are destroyed in reverse order, so the tab goes
    // first, while the context and operations it was given still exist.
    StationFixture f;
    std::unique_ptr<ClientLoginTab> m_tab;
};

TEST_F(ClientLoginTabTest, ControlsCarryTheirNamesCaptionsAndTips)
{
    EXPECT_EQ(minutesBox()->text(), QStringLiteral("0"));
    ASSERT_EQ(minuteKind()->count(), 2);
    // The enum value doubles as the item's index in the box, so the order of the items and the
    // values of MinuteKind have to change together.
    EXPECT_EQ(minuteKind()->itemText(int(MinuteKind::Additional)), QStringLiteral("Additional Minutes :"));
    EXPECT_EQ(minuteKind()->itemText(int(MinuteKind::Free)), QStringLiteral("Free Minutes :"));
    EXPECT_EQ(minuteKind()->currentIndex(), 0);
    EXPECT_EQ(bill()->text(), QStringLiteral("Current Bill"));
    // The ampersands are part of what text() returns: they mark the shortcut letter, so "U&pdate
    // Detail" answers to Alt+P.
    const struct {
        const char *name, *caption, *tip;
    } buttons[] = {
        {"cmdAddHost", "&New Client", "Add new client host computer"},
        {"cmdQuickStart", "&Quick Start", "Start the next available computer"},
        {"cmdUptimer", "U&pdate Detail", "Update Used and Remain Minutes"},
    };
    for (const auto &b : buttons) {
        QPushButton *button = control<QPushButton>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QLatin1String(b.caption));
        EXPECT_EQ(button->toolTip(), QLatin1String(b.tip));
    }
}

TEST_F(ClientLoginTabTest, QuickAccessMenuOffersStartAndStopNowAndTheRestLater)
{
    QMenu *menu = m_tab->quickAccessMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("mnuQuickAccess"));
    // An empty string stands for a separator, and the trailing space in "Pause " belongs to the
    // caption. The lists are compared whole, so the order of the entries counts as well.
    const QStringList expected{QStringLiteral("Start"), QStringLiteral("Stop"),
                               QStringLiteral("Quick Bill"), QStringLiteral("Pause "), QString(),
                               QStringLiteral("Ping"), QStringLiteral("Shutdown"),
                               QStringLiteral("Restart"), QStringLiteral("Enable Login"),
                               QStringLiteral("Refresh"), QStringLiteral("Send Message..."),
                               QStringLiteral("Acknowledge Call"), QStringLiteral("Wake"),
                               QStringLiteral("Hardware Address..."), QString(),
                               QStringLiteral("Remove Station")};
    QStringList texts;
    QStringList enabled;
    for (QAction *action : menu->actions()) {
        texts.append(action->isSeparator() ? QString() : action->text());
        // A separator is an action too and can be enabled, so it has to be left out or it would
        // show up here as an entry without a name.
        if (action->isEnabled() && !action->isSeparator())
            enabled.append(action->text());
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("Start"), QStringLiteral("Stop")}));
}

TEST_F(ClientLoginTabTest, WithoutStationOperationsNothingCanBeStartedOrStopped)
{
    // The fixture's own tab was connected to the operations in SetUp(), so this needs a second one
    // on which connectOperations() was never called.
    ClientLoginTab bare(f.context);
    for (QAction *action : bare.quickAccessMenu()->actions())
        EXPECT_TRUE(action->isSeparator() || !action->isEnabled()) << action->text().toStdString();
    // Update Detail runs a tick of the station operations, so without them it has to be disabled
    // along with the menu entries.
    EXPECT_FALSE(bare.findChild<QPushButton *>(QStringLiteral("cmdUptimer"))->isEnabled());
}

// One row of the table below: what the station and the box hold before Start, and what must be
// sent and left in the box afterwards.
struct StartCase {
    const char *name;
    const char *minutesBox;
    MinuteKind kind;
    bool inUse; // a restart of a usage with SETMIN 60, USED 55, REMAIN 5
    const char *datagram;
    // Paid minutes used up by a restart put the box back to "0"; in the other cases the text stays
    // as it was typed.
    const char *boxAfterwards;
};

// Joins the tab fixture with the parameter interface, so that TEST_P bodies have both the helpers
// and GetParam().
class StartFromMenu : public ClientLoginTabTest, public ::testing::WithParamInterface<StartCase>
{
};

// An idle station gets its SETMIN plus the box: 60 and 15 free minutes give START75. A running one
// gets what is left plus the box: 5 remaining and 30 paid give START35, not START90, because 55 of
// the 90 minutes are already used. Text that is no number adds nothing, so "soon" gives START60.
TEST_P(StartFromMenu, SendsTheMinutesOfTheBoxAndKind)
{
    const StartCase &c = GetParam();
    if (c.inUse)
        f.addStationInUse(QStringLiteral("PC1"), 55,
                          {{PcColumn::SETMIN, 60}, {PcColumn::USED, 55}, {PcColumn::REMAIN, 5}});
    else
        f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"), {{PcColumn::SETMIN, 60}});
    m_tab->refreshStations();
    select(0);
    minutesBox()->setText(QLatin1String(c.minutesBox));
    minuteKind()->setCurrentIndex(int(c.kind));

    menuItem("mnuStart")->trigger();

    // The whole list is compared, so a second datagram for the same Start would fail as well.
    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{QByteArray(c.datagram)});
    EXPECT_EQ(minutesBox()->text(), QLatin1String(c.boxAfterwards));
    EXPECT_EQ(m_tab->stations().data(m_tab->stations().index(0, Col::Status)).toString(),
              QStringLiteral("STARTED"));
    // While the station runs, its initial minutes are locked in the grid;
    // StopFromMenuLocksTheSelectedStation checks that they open again.
    EXPECT_FALSE(m_tab->stations().flags(m_tab->stations().index(0, Col::InitialMinutes))
                     .testFlag(Qt::ItemIsEditable));
}

// The name field becomes the last part of the test's name, so it must be unique within the table
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFromMenu,
    ::testing::Values(
        StartCase{"GridMinutes", "0", MinuteKind::Additional, false, "START60", "0"},
        StartCase{"FreeMinutesAdded", "15", MinuteKind::Free, false, "START75", "15"},
        StartCase{"BoxWithoutNumber", "soon", MinuteKind::Additional, false, "START60", "soon"},
        StartCase{"RestartAddsPaidMinutes", "30", MinuteKind::Additional, true, "START35", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

// Minutes typed into the box for an idle station without I. Min, then Start from the menu: a
// usage of those minutes, not one of 0 minutes that ends at once.
TEST_F(ClientLoginTabTest, MinutesInTheBoxStartAnIdleStationWithoutInitialMinutes)
{
    const qint64 id = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    m_tab->refreshStations();
    select(0);
    // The box starts with "0"; typing without selecting it would leave that digit in the number.
    minutesBox()->selectAll();
    QTest::keyClicks(minutesBox(), QStringLiteral("30"));

    menuItem("mnuStart")->trigger();

    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{QByteArray("START30")});
    // The minutes of the box are also stored as the station's SETMIN, which had no value before,
    // so the later ticks count against 30.
    EXPECT_DOUBLE_EQ(f.station(id)[QStringLiteral("SETMIN")].toDouble(), 30);
    // The log lists its newest entry first, so first() is the entry this Start has just written.
    EXPECT_EQ(f.log.entries().first().message, QStringLiteral("Start -> PC1 Initial Minutes 30"));
}

// Starting a station changes none of the grid's column widths: nothing the operator aims
// at moves under the mouse.
TEST_F(ClientLoginTabTest, ColumnsKeepTheirWidthsWhenAStationStarts)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"), {{PcColumn::SETMIN, 60}});
    m_tab->refreshStations();
    // Lets pending layout and resize events run before measuring, so that they can't be mistaken
    // for a change caused by the start.
    QCoreApplication::processEvents();
    QList<int> before;
    for (int column = 0; column < Col::COLUMN_COUNT; ++column)
        before.append(grid()->columnWidth(column));
    select(0);

    menuItem("mnuStart")->trigger();
    // 125 minutes on a usage of 60, so that the tick has new and longer values to write into the
    // minute columns.
    f.clock.advanceSeconds(125 * 60);
    f.operations.Tick();
    QCoreApplication::processEvents();

    // Makes sure the start has reached the grid; if nothing had changed there, the equal widths
    // below would prove nothing.
    ASSERT_FALSE(m_tab->stations().data(m_tab->stations().index(0, Col::StartTime)).toString().isEmpty());
    for (int column = 0; column < Col::COLUMN_COUNT; ++column)
        EXPECT_EQ(grid()->columnWidth(column), before.at(column)) << column;
}

TEST_F(ClientLoginTabTest, StopFromMenuLocksTheSelectedStation)
{
    // An idle station takes row 0, so a Stop that acted on the first row instead of the selected
    // one would be noticed.
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    const qint64 second = f.addStationInUse(QStringLiteral("PC2"), 20,
                                            {{PcColumn::SETMIN, 60}, {PcColumn::USED, 20},
                                             {PcColumn::REMAIN, 40}, {PcColumn::RATEPERHOUR, 30}});
    m_tab->refreshStations();
    select(1);

    menuItem("mnuStop")->trigger();

    ASSERT_EQ(f.sender.sent.size(), 1);
    EXPECT_EQ(f.sender.sent[0].datagram, QByteArray("LOCK"));
    EXPECT_EQ(f.station(second)[QStringLiteral("STATUS")].toString(), QStringLiteral("STOP"));
    // Stopping closes the usage: one record is written for it, next to the new status and the LOCK
    // datagram.
    EXPECT_EQ(f.usageRecords().size(), 1);
    // Stopping re-reads the stations, and the selection has to come through that on the same row.
    EXPECT_EQ(m_tab->stations().currentRow(), 1);
    EXPECT_TRUE(m_tab->stations().flags(m_tab->stations().index(1, Col::InitialMinutes))
                    .testFlag(Qt::ItemIsEditable));
}

TEST_F(ClientLoginTabTest, CurrentBillFollowsTheSelectedStation)
{
    // The bill is used minutes less paused minutes, at the hourly rate. PC1: 30 minutes at 60 an
    // hour give 30.00. PC2: 45.2 less 20.6 is 24.6 minutes, which at 20 an hour would be 8.20
    // exactly; the label shows 8.00, the price of 24 whole minutes. The fractions are there so
    // that a change in the rounding shows.
    f.addStationInUse(QStringLiteral("PC1"), 30,
                      {{PcColumn::USED, 30}, {PcColumn::PAUSEMIN, 0}, {PcColumn::RATEPERHOUR, 60}});
    f.addStationInUse(QStringLiteral("PC2"), 45,
                      {{PcColumn::USED, 45.2}, {PcColumn::PAUSEMIN, 20.6}, {PcColumn::RATEPERHOUR, 20}});
    // A row without USED leaves the label as it was.
    f.exec(QStringLiteral("INSERT INTO PC (PCNO, IP, USED) VALUES ('PC3', '127.0.0.7', NULL)"));
    m_tab->refreshStations();

    select(0);
    EXPECT_EQ(bill()->text(), QStringLiteral("Current Bill : 30.00"));
    select(1);
    EXPECT_EQ(bill()->text(), QStringLiteral("Current Bill : 8.00"));
    // PC3 has no USED value, so the label still shows the amount of PC2, which was selected before
    // it.
    select(2);
    EXPECT_EQ(bill()->text(), QStringLiteral("Current Bill : 8.00"));
}

TEST_F(ClientLoginTabTest, TransferButtonNamesTheSelectedStationAndTypingDisablesIt)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStation(QStringLiteral("PC2"), QStringLiteral("127.0.0.6"));
    m_tab->refreshStations();
    QPushButton *transfer = control<QPushButton>("cmdTransfer");
    select(1);
    EXPECT_EQ(transfer->text(), QStringLiteral("PC2 To"));

    transfer->setEnabled(true); // as the transfer target list leaves it
    // The advance payment can be edited without administrator rights, unlike the name, so F2
    // really opens an editor here. Opening it is enough to disable the button; no key has to be
    // typed.
    select(1, Col::AdvancePayment);
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_F2);
    EXPECT_FALSE(transfer->isEnabled());
}

TEST_F(ClientLoginTabTest, NameColumnButtonOrAContextClickOpensTheQuickAccessMenu)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    m_tab->refreshStations();
    QPushButton *transfer = control<QPushButton>("cmdTransfer");
    // Serves as a detector: opening a cell editor disables this button, so if it is still enabled
    // after the click, no editor was opened.
    transfer->setEnabled(true);
    select(0);

    clickColumnButton(0, Col::ComputerName);
    // This line is reached only because the menu opens without blocking; a menu run with exec()
    // would hold the click until it was closed.
    EXPECT_TRUE(m_tab->quickAccessMenu()->isVisible());
    // The button opens no editor on the selected row, so the transfer button stays.
    EXPECT_TRUE(transfer->isEnabled());
    // Hidden again so that the next check can only pass if the context click opens the menu by
    // itself.
    m_tab->quickAccessMenu()->hide();

    // The signal is emitted directly, which tests the tab's connection to it and not how the grid
    // turns a right click into the signal.
    Q_EMIT grid()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(m_tab->quickAccessMenu()->isVisible());
    m_tab->quickAccessMenu()->hide();
}

TEST_F(ClientLoginTabTest, RateColumnButtonOpensTheRateSelectionForTheSelectedStation)
{
    f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES ('Regular', 20), ('Night', 15)"));
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    const qint64 second = f.addStationInUse(QStringLiteral("PC2"), 10, {{PcColumn::RATEPERHOUR, 20}});
    m_tab->refreshStations();
    select(1);
    // Switched on first so that both changes can be seen: the open dialog holds the tick off, and
    // choosing a rate turns it on again.
    f.tick.switchOn();

    clickColumnButton(1, Col::RatePerHour);
    frmRates *dialog = m_tab->rateSelection();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(f.tick.isOn());

    // Picks the second of the two rates, Night at 15. The choice must reach both the database row
    // of PC2 and the text in the grid.
    dialog->chooseRate(1);
    EXPECT_DOUBLE_EQ(f.station(second)[QStringLiteral("RATEPERHOUR")].toDouble(), 15);
    EXPECT_EQ(m_tab->stations().data(m_tab->stations().index(1, Col::RatePerHour)).toString(),
              QStringLiteral("Php15.00"));
    EXPECT_TRUE(f.tick.isOn());
}

TEST_F(ClientLoginTabTest, StationButtonsFollowTheChannel)
{
    ClientChannel channel(f.status);
    m_tab->connectChannel(channel);
    QPushButton *add = control<QPushButton>("cmdAddHost");
    QPushButton *quick = control<QPushButton>("cmdQuickStart");
    // Checked before the channel has reported anything, so that the disabled state below is known
    // to be a change.
    EXPECT_TRUE(add->isEnabled());

    channel.SetStationButtons(ButtonState::Disabled);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(quick->isEnabled());
    channel.SetStationButtons(ButtonState::Enabled);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(quick->isEnabled());
}

TEST_F(ClientLoginTabTest, UpdateDetailRunsOneTickAndKeepsTheSelection)
{
    f.addStationInUse(QStringLiteral("PC1"), 0, {{PcColumn::SETMIN, 30}, {PcColumn::REMAIN, 30}});
    f.addStationInUse(QStringLiteral("PC2"), 0, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 60}});
    m_tab->refreshStations();
    select(1, Col::Status);
    // Only the clock moves here; the minutes stay as they are until a tick runs. 125 seconds are
    // 2.08 minutes, shown as 2.1 used, and 60 less 2.08 is 57.92, shown as 57.9 remaining.
    f.clock.advanceSeconds(125);

    QTest::mouseClick(control<QPushButton>("cmdUptimer"), Qt::LeftButton);

    const StationGridModel &stations = m_tab->stations();
    EXPECT_EQ(stations.data(stations.index(1, Col::UsedMinutes)).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(stations.data(stations.index(1, Col::RemainMinutes)).toString(), QStringLiteral("57.9"));
    // The grid's current cell and the model's current row are kept separately, and the menu relies
    // on them agreeing, so both are checked after the re-read.
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(stations.currentRow(), 1);
}

TEST_F(ClientLoginTabTest, TypingIntoACellSurvivesTheTick)
{
    f.addStationInUse(QStringLiteral("PC1"), 0, {{PcColumn::SETMIN, 30}, {PcColumn::REMAIN, 30}});
    m_tab->refreshStations();
    select(0, Col::AdvancePayment);
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_F2);
    auto *editor = grid()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // The text is left uncommitted: no Enter is pressed, so it exists only in the editor while the
    // tick re-reads the rows.
    editor->setText(QStringLiteral("50"));

    f.clock.advanceSeconds(60);
    f.operations.Tick();
    QCoreApplication::processEvents();

    // Must come before the next line: the editor is held by a raw pointer, which would dangle if
    // the tick had closed it.
    ASSERT_NE(grid()->viewport()->findChild<QLineEdit *>(), nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("50"));
    // 60 seconds are 1.0 minute, which shows that the tick did update the row and wasn't simply
    // held back by the open editor.
    EXPECT_EQ(m_tab->stations().data(m_tab->stations().index(0, Col::UsedMinutes)).toString(),
              QStringLiteral("1.0"));
}

TEST_F(ClientLoginTabTest, LoginRightsLockAndUnlockStationNamesAndAddresses)
{
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    m_tab->refreshStations();
    const StationGridModel &stations = m_tab->stations();
    // Reads the flags anew at each call, so the same check serves before and after every change of
    // rights.
    auto nameEditable = [&] {
        return stations.flags(stations.index(0, Col::ComputerName)).testFlag(Qt::ItemIsEditable)
               && stations.flags(stations.index(0, Col::IpAddress)).testFlag(Qt::ItemIsEditable);
    };
    EXPECT_FALSE(nameEditable());

    // The spaces and the capital letter are deliberate: the name is matched without regard to
    // either, so this counts as the administrator.
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral(" Admin ")),
                       InventoryUse::None);
    EXPECT_TRUE(nameEditable());
    EXPECT_TRUE(grid()->rowEditing());

    // Rights given earlier must be taken back when another user logs in, not only added to.
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("maria")),
                       InventoryUse::None);
    EXPECT_FALSE(nameEditable());
    EXPECT_FALSE(grid()->rowEditing());
}

// A new station is renamed, and its address typed while the tick re-reads the grid, which
// now sorts the renamed station to another row: the address reaches the renamed station,
// the editor stays open through the tick and the selection follows the station.
TEST_F(ClientLoginTabTest, AnAddressTypedThroughATickReachesTheStationItWasStartedOn)
{
    const qint64 first = f.addStation(QStringLiteral("PC01"), QStringLiteral("127.0.0.1"));
    f.addStation(QStringLiteral("PC02"), QStringLiteral("127.0.0.2"));
    const Result<qint64> added = PcTable::addPlaceholder(f.cafe.db());
    ASSERT_TRUE(added);
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("admin")),
                       InventoryUse::None);
    m_tab->refreshStations();
    // Rows are sorted by name and "New Host" comes before "PC01". The test depends on this,
    // because the rename then moves the station from the first row to the last.
    ASSERT_EQ(m_tab->stations().rows().at(0).id, *added); // "New Host" sorts first

    commit(typeInto(0, Col::ComputerName, QStringLiteral("PC03")));
    EXPECT_EQ(f.station(*added)[QStringLiteral("PCNO")].toString(), QStringLiteral("PC03"));
    // Still row 0: writing the new name doesn't sort the grid by itself, only the next re-read
    // does.
    const QPointer<QLineEdit> editor = typeInto(0, Col::IpAddress, QStringLiteral("127.0.0.13"));

    m_tab->refreshStations(); // what every tick does
    QCoreApplication::processEvents();

    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("127.0.0.13"));
    // Now sorted as PC01, PC02, PC03, so the station has moved from row 0 to row 2 and the current
    // cell must have moved with it.
    EXPECT_EQ(m_tab->stations().rows().at(2).id, *added);
    EXPECT_EQ(grid()->currentIndex().row(), 2);
    ASSERT_TRUE(m_tab->stations().currentStation());
    EXPECT_EQ(m_tab->stations().currentStation()->id, *added);
    // The editor was opened on row 0, where PC01 stands now. The write has to go by the station
    // and not by the row number, which is why the address of PC01 is checked as well.
    commit(editor);
    EXPECT_EQ(f.station(*added)[QStringLiteral("IP")].toString(), QStringLiteral("127.0.0.13"));
    EXPECT_EQ(f.station(first)[QStringLiteral("IP")].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

// The tick has sorted a running station under the operator's double-click on an address: the
// running station keeps its name and address, and the operator is told why; the renamed idle
// station's change is in the log.
TEST_F(ClientLoginTabTest, ARunningStationKeepsItsNameAndAddressAndRenamesAreLogged)
{
    const qint64 running = f.addStationInUse(QStringLiteral("PC01"), 5, {{PcColumn::SETMIN, 60}});
    const qint64 idle = f.addStation(QStringLiteral("PC02"), QStringLiteral("127.0.0.2"));
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("admin")), InventoryUse::None);
    m_tab->refreshStations();
    ASSERT_EQ(m_tab->stations().rows().at(0).id, running);

    for (const Col column : {Col::IpAddress, Col::ComputerName}) {
        select(0, column);
        const QRect cell = grid()->visualRect(grid()->model()->index(0, column));
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit *editor = grid()->viewport()->findChild<QLineEdit *>();
        // The editor may never open for a running station. If one does, an address is typed and
        // entered all the same, so the database checks below hold whichever way the change is
        // refused.
        if (editor && editor->isVisible()) {
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("127.0.0.13"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
    }
    EXPECT_EQ(f.station(running)[QStringLiteral("IP")].toString(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(f.station(running)[QStringLiteral("PCNO")].toString(), QStringLiteral("PC01"));
    // One message for each of the two columns tried, so neither attempt passes in silence.
    ASSERT_EQ(f.prompter.messages().size(), 2);
    EXPECT_EQ(f.prompter.messages().constLast().text,
              QStringLiteral("The station is in use: stop it first."));

    // PC03 still sorts after PC01, so the idle station stays on row 1 for the address that
    // follows.
    commit(typeInto(1, Col::ComputerName, QStringLiteral("PC03")));
    commit(typeInto(1, Col::IpAddress, QStringLiteral("127.0.0.3")));
    EXPECT_EQ(f.station(idle)[QStringLiteral("IP")].toString(), QStringLiteral("127.0.0.3"));
    QStringList logged;
    // Entries come newest first; prepending turns them into the order in which the changes were
    // made.
    for (const ActivityLog::Entry &entry : f.log.entries())
        logged.prepend(entry.message);
    // The address entry already names the station PC03, because the rename before it had been
    // stored.
    EXPECT_EQ(logged, (QStringList{QStringLiteral("Rename station -> PC02 to PC03"),
                                   QStringLiteral("Station address -> PC03 127.0.0.2 to 127.0.0.3")}));
}

// The operator renames a new station, aims at its address cell and double-clicks; the tick
// re-sorted the grid in between, so another idle station lies under the pointer now. With the
// pointer still, the double-click is refused with a message and no address is typed into the
// other station; once the operator moves the pointer, he aims at what the row shows.
TEST_F(ClientLoginTabTest, ADoubleClickOnARowTheTickReSortedIsRefused)
{
    const struct {
        const char *name;
        bool aimedAgain;
    } cases[] = {{"pointer still", false}, {"pointer moved after the re-sort", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the stations of the first are cleared away before the
        // second builds the same starting position.
        f.exec(QStringLiteral("DELETE FROM PC"));
        const qint64 other = f.addStation(QStringLiteral("PC01"), QStringLiteral("127.0.0.1"));
        const Result<qint64> added = PcTable::addPlaceholder(f.cafe.db());
        ASSERT_TRUE(added);
        m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("admin")), InventoryUse::None);
        m_tab->refreshStations();
        ASSERT_EQ(m_tab->stations().rows().at(0).id, *added);
        commit(typeInto(0, Col::ComputerName, QStringLiteral("PC03")));
        // Messages add up over both cases, so each case compares against the count it started
        // with.
        const qsizetype toldBefore = f.prompter.messages().size();

        QWidget *viewport = grid()->viewport();
        const QPoint cell = grid()->visualRect(grid()->model()->index(0, Col::IpAddress)).center();
        // The pointer is put on the address cell before the re-sort; whether it moves again
        // afterwards decides if the double-click counts as aimed at the new row.
        movePointer(viewport, cell);
        m_tab->refreshStations(); // the tick sorts PC01 under the pointer
        ASSERT_EQ(m_tab->stations().rows().at(0).id, other);
        // One pixel is enough to count as aiming again, and it stays within the same cell, so both
        // cases click on the same row.
        if (c.aimedAgain)
            movePointer(viewport, cell + QPoint(1, 0));
        const QPoint at = c.aimedAgain ? cell + QPoint(1, 0) : cell;
        // The presses and releases are sent in the order a real double-click produces them, so the
        // row has already been pressed when the double-click event arrives.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);

        QLineEdit *editor = viewport->findChild<QLineEdit *>();
        const bool editing = editor && editor->isVisible();
        EXPECT_EQ(editing, c.aimedAgain);
        if (editing) {
            EXPECT_EQ(grid()->currentIndex().row(), 0);
            // Escape closes the editor without writing, so the accepted double-click leaves the
            // address alone and brings up no message.
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_EQ(f.prompter.messages().size(), toldBefore);
            continue;
        }
        ASSERT_EQ(f.prompter.messages().size(), toldBefore + 1);
        EXPECT_EQ(f.prompter.messages().constLast().text,
                  QStringLiteral("The stations were sorted again under the pointer: this row is "
                                 "PC01 now. Double-click it again to change it."));
        // The address of PC01 must be untouched, since the operator was aiming at the station that
        // stood on this row before.
        EXPECT_EQ(f.station(other)[QStringLiteral("IP")].toString(), QStringLiteral("127.0.0.1"));
    }
}

TEST_F(ClientLoginTabTest, TextThatIsNoAddressOrNumberIsRefusedWithAMessage)
{
    // Each case gives the column typed into, the text, the database field behind the column and
    // the full message expected.
    const struct {
        Col column;
        const char *typed;
        const char *field;
        const char *message;
    } cases[] = {
        {Col::IpAddress, "127.0.0.300", "IP",
         "\"127.0.0.300\" is not an IP address. Type four numbers from 0 to 255 with a dot "
         "between each, like 192.168.1.10."},
        {Col::InitialMinutes, "one hour", "SETMIN",
         "\"one hour\" is not a number. I. Min takes the minutes of the next usage as a number, "
         "like 60."},
        {Col::AdvancePayment, "abc", "ADVPAY",
         "\"abc\" is not a number. Adv P takes the amount paid in advance as a number, like "
         "50.00."},
    };
    // The fields start with values other than zero, so a refused text that was stored as 0 or as
    // empty would be noticed.
    const qint64 id = f.addStation(QStringLiteral("PC01"), QStringLiteral("127.0.0.1"),
                                   {{PcColumn::SETMIN, 30}, {PcColumn::ADVPAY, 20}});
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("admin")),
                       InventoryUse::None);
    m_tab->refreshStations();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QVariant before = f.station(id)[QLatin1String(c.field)];

        // The editor closes on a refused text too: commit() waits for that, and the next case
        // needs the cell free.
        commit(typeInto(0, c.column, QString::fromLatin1(c.typed)));

        EXPECT_EQ(f.station(id)[QLatin1String(c.field)], before);
        ASSERT_FALSE(f.prompter.messages().isEmpty());
        EXPECT_EQ(f.prompter.messages().constLast().text, QString::fromLatin1(c.message));
    }
    // Three refused texts and three messages in all, so none was reported twice.
    EXPECT_EQ(f.prompter.messages().size(), 3);
}

// The chief administrator removes an idle station after a question (No by default); a station
// in use stays, and the usage records of a removed station stay too.
TEST_F(ClientLoginTabTest, TheChiefAdministratorRemovesAnIdleStationAfterAQuestion)
{
    const qint64 idle = f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    const qint64 busy = f.addStationInUse(QStringLiteral("PC2"), 5, {});
    // A finished usage of PC1, the station to be removed, so that the test can tell whether its
    // records go with it.
    f.exec(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID) "
                          "VALUES ('PC1', '2026-12-13 09:00:00', 30, 10, 0)"));
    m_tab->refreshStations();
    QAction *remove = menuItem("mnuRemoveStation");
    // For any other user the entry is hidden and not just greyed out; the administrator's rights
    // then bring it back enabled.
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("maria")),
                       InventoryUse::None);
    EXPECT_FALSE(remove->isVisible());
    f.session.userName = QStringLiteral("admin");
    m_tab->applyRights(ConsoleRights::forUserName(QStringLiteral("admin")),
                       InventoryUse::None);
    ASSERT_TRUE(remove->isVisible());
    ASSERT_TRUE(remove->isEnabled());
    // Queries the table at each call, so it counts what is stored and not what the grid shows.
    auto stationCount = [&] { return f.rowsOf(QStringLiteral("SELECT PCID FROM PC"), {}).size(); };

    // A station in use is turned down with a plain message before any question is asked, so this
    // trigger needs no answer.
    select(1);
    remove->trigger(); // in use
    select(0);
    // No answer has been scripted yet, so the prompter gives the default and the station stays.
    remove->trigger(); // the default answer: No
    EXPECT_EQ(stationCount(), 2);
    f.prompter.scriptAnswer(Prompter::Answer::Yes);
    remove->trigger();

    // The order shows the three attempts: the refusal for PC2, the question answered No, and the
    // same question answered Yes.
    EXPECT_EQ(f.prompter.texts(),
              (QStringList{QStringLiteral("PC2 is in use: stop it before removing it."),
                           QStringLiteral("Remove station PC1? Its usage records stay."),
                           QStringLiteral("Remove station PC1? Its usage records stay.")}));
    EXPECT_TRUE(f.station(idle).isEmpty());
    EXPECT_FALSE(f.station(busy).isEmpty());
    // The record refers to its station by name in PCNO, and it has to remain after the row in PC
    // is gone.
    EXPECT_EQ(f.rowsOf(QStringLiteral("SELECT PCNO FROM ACCOUNTING"), {}).size(), 1);
    // The test calls no refreshStations() after the removal, so the tab itself must have brought
    // the grid up to date.
    ASSERT_EQ(m_tab->stations().rows().size(), 1);
    EXPECT_EQ(m_tab->stations().rows().at(0).id, busy);
    ASSERT_FALSE(f.log.entries().isEmpty());
    EXPECT_EQ(f.log.entries().first().message, QStringLiteral("Remove station -> PC1"));
}

} // namespace
