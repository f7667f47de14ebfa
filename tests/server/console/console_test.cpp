// The console's frame: the activity log, the tick slider, the sound switch and the
// announcer, the clock and logging out by minimising.

#include "support/manualclock.h"
#include "server/console/frmmain.h"
#include "server/core/globalvariables.h"
#include "server/core/soundswitch.h"
#include "server/core/tickinterval.h"
#include "server/core/windowplacement.h"
#include "server/console/clientlogintab.h"
#include "support/consolefixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
// The date and the time are joined with nothing between them. 13:05:09 becomes 1:05:09 PM, with no
// leading zero on the hour, and the clock is fixed so that the text can be compared whole.
TEST(ActivityLog, TimeColumnRunsDateAndTimeTogether)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    ActivityLog log(clock);
    log.LogWindow(QStringLiteral("Start -> PC01 Initial Minutes 60"));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().time, QStringLiteral("12/13/20261:05:09 PM"));
    EXPECT_EQ(log.entries().first().message, QStringLiteral("Start -> PC01 Initial Minutes 60"));
}

TEST(ActivityLog, NewestFirstAndThe102ndEntryEmptiesTheList)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)));
    ActivityLog log(clock);
    // Fills the log exactly to LIMIT, which the next check shows to be 101, so nothing has been
    // dropped yet.
    for (int i = 1; i <= ActivityLog::LIMIT; ++i)
        log.LogWindow(QString::number(i));
    ASSERT_EQ(log.entries().size(), 101);
    EXPECT_EQ(log.entries().first().message, QStringLiteral("101"));
    EXPECT_EQ(log.entries().last().message, QStringLiteral("1"));

    // One entry beyond the limit clears the whole list and then stands alone. It does not push out
    // just the oldest one.
    log.LogWindow(QStringLiteral("102"));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().message, QStringLiteral("102"));
    // The counter starts again with the list, and the entry that caused the clearing is counted as
    // the first.
    EXPECT_EQ(log.counter(), 1);
}

TEST(Console, LogListFollowsTheActivityLog)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    auto *list = console.findChild<QTreeWidget *>(QStringLiteral("lstViewLog"));
    ASSERT_NE(list, nullptr);
    for (int i = 1; i <= 102; ++i)
        fixture.log.LogWindow(QStringLiteral("entry %1").arg(i));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("entry 102"));
    fixture.clock.setNow(QDateTime(QDate(2027, 1, 4), QTime(18, 8, 13)));
    fixture.log.LogWindow(QStringLiteral("entry 103"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("entry 103"));
    // Date and time apart, not "01/04/20276:08:13 PM".
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("01/04/2027 6:08:13 PM"));
}

TEST(Console, HasItsTabsInOrderTheMembersLast)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    auto *tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions.append(tabs->tabText(i));
    EXPECT_EQ(captions, QStringList({QStringLiteral("Client Login"), QStringLiteral("Billing"),
                                     QStringLiteral("Administration"),
                                     QStringLiteral("Database Configuration"), QStringLiteral("Reports"),
                                     QStringLiteral("Client Utilities"), QStringLiteral("About"),
                                     QStringLiteral("Log Window"), QStringLiteral("Members")}));
    EXPECT_EQ(tabs->widget(int(ConsoleTab::Members)), tabs->widget(tabs->count() - 1));
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_FALSE(tabs->tabToolTip(i).isEmpty()) << i;
}

TEST(Console, SliderStoresTheIntervalOnlyWhenItDiffers)
{
    ConsoleFixture fixture;
    // A stored text that reads as 20000 but is not the text the slider would write.
    ASSERT_TRUE(GlobalVariables::write(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL,
                                       QStringLiteral("20000.0")));
    frmMain console(fixture.context);
    // The interval is in milliseconds and the slider in seconds, so 20000 puts it at 20. Showing a
    // value must not store it, and the odd text "20000.0" reveals any write, which would leave
    // "20000".
    console.showTickInterval(20000);
    auto *slider = console.findChild<QSlider *>(QStringLiteral("Slider1"));
    auto *label = console.findChild<QLabel *>(QStringLiteral("Label25"));
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_EQ(*GlobalVariables::read(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL),
              QStringLiteral("20000.0"));

    // Switched on first, to see that a new interval doesn't stop a running tick.
    fixture.tick.switchOn();
    slider->setValue(30);
    EXPECT_EQ(fixture.tick.interval(), 30000);
    EXPECT_TRUE(fixture.tick.isOn());
    EXPECT_EQ(label->text(), QStringLiteral("Timer Update Every 30 Second(s) "));
    EXPECT_EQ(*GlobalVariables::read(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL),
              QStringLiteral("30000"));

    // Puts the marker text back so that the next move of the slider meets a stored value equal to
    // its own.
    ASSERT_TRUE(GlobalVariables::write(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL,
                                       QStringLiteral("20000.0")));
    // The slider really moves, from 30 to 20, and the tick follows. The stored text stays because
    // 20000.0 and 20000 are equal as numbers.
    slider->setValue(20);
    EXPECT_EQ(fixture.tick.interval(), 20000);
    EXPECT_EQ(*GlobalVariables::read(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL),
              QStringLiteral("20000.0"));
}

TEST(TickIntervalBootstrap, StoredIntervalIsReadAndAMissingOneAdded)
{
    struct Case {
        const char *stored; // nullptr: no row
        int interval;
        int sliderSeconds;
    };
    // The slider shows whole seconds held between 1 and 60: 2500 gives 2, 0 gives 1 and 120000
    // gives 60. The interval itself is not limited, so 0 and 120000 come back as stored. Text that
    // is no number reads as 0, and a missing row gives 20000.
    const Case cases[] = {{nullptr, 20000, 20}, {"45000", 45000, 45}, {"2500", 2500, 2}, {"0", 0, 1},
                          {"120000", 120000, 60}, {"abc", 0, 1}};
    for (const Case &c : cases) {
        TempCafe cafe;
        // Empties the table so that a case without a stored value really has no row.
        QSqlQuery(cafe.db()).exec(QStringLiteral("DELETE FROM INITVAR"));
        if (c.stored)
            GlobalVariables::write(cafe.db(), GlobalVariables::TIMERINTERVAL, QString::fromLatin1(c.stored));
        QString error;
        const auto interval = TickInterval::bootstrap(cafe.db(), &error);
        // Unreadable text is no error here: "abc" also returns a value, and the error text serves
        // only when the database fails.
        ASSERT_TRUE(interval.has_value()) << error.toStdString();
        EXPECT_EQ(*interval, c.interval) << (c.stored ? c.stored : "none");
        EXPECT_EQ(TickInterval::sliderSeconds(*interval), c.sliderSeconds);
        // The default is written back when there was no row, so the next start reads it like a
        // chosen value.
        if (!c.stored)
            EXPECT_EQ(*GlobalVariables::read(cafe.db(), GlobalVariables::TIMERINTERVAL), QStringLiteral("20000"));
    }
}

TEST(Console, SoundSwitchRoundTripsThroughTheRegistryAndGatesTheAnnouncer)
{
    ConsoleFixture fixture;
    EXPECT_FALSE(SoundSwitch::read(fixture.registry)); // missing reads as off
    frmMain console(fixture.context);
    console.showSoundSwitch(false);
    auto *sound = console.findChild<QCheckBox *>(QStringLiteral("chkSound"));
    ASSERT_NE(sound, nullptr);

    // With the sound off the announcement is dropped and not kept for later; the single entry
    // after the second call shows that.
    fixture.announcer.AnnounceTimesUp(QStringLiteral("PC01"));
    EXPECT_TRUE(fixture.said.isEmpty());

    // Ticking the box has to write the registry and open the announcer at once, with no restart of
    // the console.
    sound->setChecked(true);
    EXPECT_EQ(fixture.registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\ZOPServer"),
                                          QStringLiteral("Sound")),
              QStringLiteral("1"));
    EXPECT_TRUE(SoundSwitch::read(fixture.registry));
    fixture.announcer.AnnounceTimesUp(QStringLiteral("PC01"));
    EXPECT_EQ(fixture.said, QStringList{QStringLiteral("PC01. times up!!!")});

    // Off is stored as "0" and the value is not deleted, although a missing value would read as
    // off too.
    sound->setChecked(false);
    EXPECT_EQ(fixture.registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\ZOPServer"),
                                          QStringLiteral("Sound")),
              QStringLiteral("0"));
}

TEST(Console, ClickOnTheClockSaysDateAndTimeOnlyWithSound)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    auto *clock = console.findChild<QLabel *>(QStringLiteral("lblLargeTime"));
    ASSERT_NE(clock, nullptr);
    // The clock label has a two-digit hour, unlike the activity log, which writes the same hour as
    // 1.
    EXPECT_EQ(clock->text(), QStringLiteral("01:05 PM"));

    QTest::mouseClick(clock, Qt::LeftButton);
    EXPECT_TRUE(fixture.said.isEmpty());

    // Shows the switch as on without a click on the check box, and that alone has to let the clock
    // speak.
    console.showSoundSwitch(true);
    QTest::mouseClick(clock, Qt::LeftButton);
    ASSERT_EQ(fixture.said.size(), 1);
    EXPECT_EQ(fixture.said.first(), QStringLiteral("Today's date is! 12/13/2026..  Time is! 01:05 PM"));
}

// Minimise only minimises; "Log Out" hides the console and signals the logout.
TEST(Console, MinimisingKeepsTheLoginAndLogOutEndsIt)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    QSignalSpy loggedOut(&console, &frmMain::logoutRequested);
    console.setWindowState(Qt::WindowMinimized);
    QTest::qWait(50); // a logout on minimising came on the next turn of the event loop
    EXPECT_EQ(loggedOut.count(), 0);
    EXPECT_TRUE(console.isVisible());

    console.setWindowState(Qt::WindowNoState);
    auto *logout = console.findChild<QPushButton *>(QStringLiteral("cmdLogout"));
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->text(), QStringLiteral("Log &Out"));
    QTest::mouseClick(logout, Qt::LeftButton);
    EXPECT_EQ(loggedOut.count(), 1);
    EXPECT_FALSE(console.isVisible());
}

// Ctrl+PgDn / Ctrl+Tab go to the next tab and Ctrl+PgUp / Ctrl+Shift+Tab to the one before,
// whichever control holds the focus.
TEST(Console, CtrlTabAndCtrlPageKeysChangeTabsFromAnyControl)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    console.show();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    auto *tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    auto *minutes = console.findChild<QLineEdit *>(QStringLiteral("txtAddMinutes"));
    auto *grid = console.findChild<QWidget *>(QStringLiteral("grdPCLoginGrid"));
    ASSERT_TRUE(tabs && minutes && grid);
    const struct {
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {
        {minutes, Qt::Key_PageDown, Qt::ControlModifier, 1},
        {nullptr, Qt::Key_Tab, Qt::ControlModifier, 2},
        {nullptr, Qt::Key_PageUp, Qt::ControlModifier, 1},
        {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {grid, Qt::Key_PageUp, Qt::ControlModifier, int(ConsoleTab::Members)},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.tab);
        QWidget *target = step.focus ? step.focus : QApplication::focusWidget();
        if (!target)
            target = &console;
        target->setFocus();
        QTest::keyClick(target, step.key, step.modifiers);
        EXPECT_EQ(tabs->currentIndex(), step.tab);
    }
}

// The console opens where it was left; with nothing stored, or a place off the screen, it
// opens at its preferred size cut to the screen.
TEST(Console, OpensWhereItWasLeftOrFitsTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QRect stored;
        QSize preferred;
        QRect available;
        QRect opened;
    } cases[] = {
        {QRect(), QSize(1100, 760), QRect(0, 0, 1366, 736), QRect(133, 0, 1100, 736)},
        {QRect(20, 40, 900, 600), QSize(1100, 760), QRect(0, 0, 1366, 736), QRect(20, 40, 900, 600)},
        {QRect(5000, 5000, 800, 600), QSize(1100, 760), QRect(0, 0, 1920, 1050),
         QRect(410, 145, 1100, 760)},
        // Left at a size the screen no longer has, under a panel: cut down and moved in.
        {QRect(100, 30, 1100, 778), QSize(1100, 760), QRect(0, 26, 1366, 742),
         QRect(100, 26, 1100, 742)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openingGeometry(c.stored, c.preferred, c.available), c.opened);

    ConsoleFixture fixture;
    QRect left;
    {
        frmMain console(fixture.context);
        console.placeOnScreen();
        EXPECT_TRUE(screen.contains(console.geometry().topLeft()));
        EXPECT_LE(console.width(), 1366);
        console.setGeometry(QRect(screen.topLeft() + QPoint(20, 40), QSize(600, 500)));
        console.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
        left = console.normalGeometry();
        console.hide();
    }
    EXPECT_EQ(fixture.registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE,
                                          QStringLiteral("Software\\ZOPServer"),
                                          QStringLiteral("ConsoleGeometry")),
              QStringLiteral("%1,%2,%3,%4").arg(left.x()).arg(left.y()).arg(left.width()).arg(left.height()));
    frmMain again(fixture.context);
    again.placeOnScreen();
    EXPECT_EQ(again.geometry(), left);
}

// At 1366x768 the station grid's twelve columns fit without a horizontal scroll bar, with a
// started station's long start time shown whole.
TEST(Console, StationGridFitsA1366PixelScreen)
{
    ConsoleFixture fixture;
    // The long address, the start late in the year after twelve o'clock and the member name make
    // the columns about as wide as they get in use.
    QSqlQuery insert(fixture.cafe.db());
    ASSERT_TRUE(insert.exec(QStringLiteral(
        "INSERT INTO PC (PCNO, IP, START, STATUS, SETMIN, MEMBER) VALUES ('PC01', "
        "'192.168.100.101', '2026-12-13 12:05:09', 'STARTED', 120, 'Anonymous')")));
    frmMain console(fixture.context);
    console.clientLoginTab()->refreshStations();
    // Gives the console 1358 by 728 pixels, which leaves some of the screen for the window's frame
    // and title.
    console.resize(1366 - 8, 768 - 40);
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    auto *grid = console.findChild<QAbstractItemView *>(QStringLiteral("grdPCLoginGrid"));
    ASSERT_NE(grid, nullptr);
    // Layout and column widths are settled by posted events, so these must run before anything is
    // measured.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();

    // A scroll range that ends at 0 means there is nothing to scroll to.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    const QString start = grid->model()->index(0, 2).data().toString();
    // Column 2 is the start time. A missing scroll bar alone could also mean a column squeezed too
    // narrow, so its width is compared with that of the text in the grid's font.
    EXPECT_GE(grid->visualRect(grid->model()->index(0, 2)).width(),
              grid->fontMetrics().horizontalAdvance(start));
}
