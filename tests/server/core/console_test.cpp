// The console's frame: the activity log, the tick slider, the sound switch and the
// announcer, the clock and logging out by minimising.

#include "server/core/frmmain.h"
#include "server/core/globalvariables.h"
#include "server/core/soundswitch.h"
#include "server/core/tickinterval.h"
#include "support/consolefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

// The expected text has no separator between the year and the hour, and the hour is on the 12-hour
// clock without a leading zero, so 13:05:09 follows 2026 as 1:05:09 PM.
TEST(ActivityLog, TimeColumnRunsDateAndTimeTogether)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    ActivityLog log(clock);
    log.LogWindow(QStringLiteral("Start -> PC01 Initial Minutes 60"));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().time, QStringLiteral("12/13/20261:05:09 PM"));
    EXPECT_EQ(log.entries().first().message, QStringLiteral("Start -> PC01 Initial Minutes 60"));
}

// Fills the log to exactly its limit, where all entries are still held, then adds one more. That
// entry clears the list before it is stored, so it is not lost.
TEST(ActivityLog, NewestFirstAndThe102ndEntryEmptiesTheList)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)));
    ActivityLog log(clock);
    for (int i = 1; i <= ActivityLog::LIMIT; ++i)
        log.LogWindow(QString::number(i));
    ASSERT_EQ(log.entries().size(), 101);
    EXPECT_EQ(log.entries().first().message, QStringLiteral("101"));
    EXPECT_EQ(log.entries().last().message, QStringLiteral("1"));

    log.LogWindow(QStringLiteral("102"));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().message, QStringLiteral("102"));
    // The counter starts again with the clearing, and the entry that caused it counts as the
    // first.
    EXPECT_EQ(log.counter(), 1);
}

// Entries are logged after the window is built, so the list has to follow the log's changes,
// including the clearing at entry 102. Column 1 holds the message.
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
    // Entry 103 must appear above 102, at index 0, as in the log itself.
    fixture.log.LogWindow(QStringLiteral("entry 103"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("entry 103"));
}

TEST(Console, HasItsEightTabsInOrder)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    auto *tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    // Comparing the complete list checks the number of tabs along with their order and captions.
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions.append(tabs->tabText(i));
    EXPECT_EQ(captions, QStringList({QStringLiteral("Client Login"), QStringLiteral("Billing"),
                                     QStringLiteral("Administration"),
                                     QStringLiteral("Database Configuration"), QStringLiteral("Reports"),
                                     QStringLiteral("Client Utilities"), QStringLiteral("About"),
                                     QStringLiteral("Log Window")}));
}

TEST(Console, SliderStoresTheIntervalOnlyWhenItDiffers)
{
    ConsoleFixture fixture;
    // A stored text that reads as 20000 but is not the text the slider would write.
    ASSERT_TRUE(GlobalVariables::write(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL,
                                       QStringLiteral("20000.0")));
    frmMain console(fixture.context);
    // Showing the stored interval moves the slider to 20 but must not count as a change by the
    // user: a write would replace "20000.0" with "20000".
    console.showTickInterval(20000);
    auto *slider = console.findChild<QSlider *>(QStringLiteral("Slider1"));
    auto *label = console.findChild<QLabel *>(QStringLiteral("Label25"));
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_EQ(*GlobalVariables::read(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL),
              QStringLiteral("20000.0"));

    // The tick is running beforehand, to show that a new interval does not leave it switched off.
    // The slider counts seconds and the tick milliseconds, so 30 becomes 30000.
    fixture.tick.switchOn();
    slider->setValue(30);
    EXPECT_EQ(fixture.tick.interval(), 30000);
    EXPECT_TRUE(fixture.tick.isOn());
    EXPECT_EQ(label->text(), QStringLiteral("Timer Update Every 30 Second(s) "));
    EXPECT_EQ(*GlobalVariables::read(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL),
              QStringLiteral("30000"));

    // Puts the odd text back behind the console's back. Moving the slider to 20 then changes the
    // running interval from 30000 to 20000, but the stored text already reads as that number and
    // is left alone. The comparison is therefore made with the stored value, not with the previous
    // interval.
    ASSERT_TRUE(GlobalVariables::write(fixture.cafe.db(), GlobalVariables::TIMERINTERVAL,
                                       QStringLiteral("20000.0")));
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
    // The interval is taken as stored, while the slider position is cut to whole seconds and held
    // between 1 and 60: 2500 gives 2, 0 gives 1 and 120000 gives 60. Text that is no number reads
    // as 0.
    const Case cases[] = {{nullptr, 20000, 20}, {"45000", 45000, 45}, {"2500", 2500, 2}, {"0", 0, 1},
                          {"120000", 120000, 60}, {"abc", 0, 1}};
    for (const Case &c : cases) {
        TempCafe cafe;
        // Clears the table first, so that the nullptr case really has no row and the others hold
        // just the text under test.
        QSqlQuery(cafe.db()).exec(QStringLiteral("DELETE FROM INITVAR"));
        if (c.stored)
            GlobalVariables::write(cafe.db(), GlobalVariables::TIMERINTERVAL, QString::fromLatin1(c.stored));
        QString error;
        const auto interval = TickInterval::bootstrap(cafe.db(), &error);
        ASSERT_TRUE(interval.has_value()) << error.toStdString();
        EXPECT_EQ(*interval, c.interval) << (c.stored ? c.stored : "none");
        EXPECT_EQ(TickInterval::sliderSeconds(*interval), c.sliderSeconds);
        // The default is also written back to the database, not merely returned.
        if (!c.stored)
            EXPECT_EQ(*GlobalVariables::read(cafe.db(), GlobalVariables::TIMERINTERVAL), QStringLiteral("20000"));
    }
}

TEST(Console, SoundSwitchRoundTripsThroughTheRegistryAndGatesTheAnnouncer)
{
    ConsoleFixture fixture;
    EXPECT_FALSE(SoundSwitch::read(fixture.registry)); // missing reads as off
    frmMain console(fixture.context);
    // Sets the check box to the state just read, as off, before the announcer is tried.
    console.showSoundSwitch(false);
    auto *sound = console.findChild<QCheckBox *>(QStringLiteral("chkSound"));
    ASSERT_NE(sound, nullptr);

    fixture.announcer.AnnounceTimesUp(QStringLiteral("PC01"));
    EXPECT_TRUE(fixture.said.isEmpty());

    // Checking the box has to store the setting and let the announcer speak at once, without
    // building anything anew.
    sound->setChecked(true);
    EXPECT_EQ(fixture.registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\ZOPServer"),
                                          QStringLiteral("Sound")),
              QStringLiteral("1"));
    EXPECT_TRUE(SoundSwitch::read(fixture.registry));
    fixture.announcer.AnnounceTimesUp(QStringLiteral("PC01"));
    EXPECT_EQ(fixture.said, QStringList{QStringLiteral("PC01. times up!!!")});

    // Switching off stores "0" and does not remove the value.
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
    // The label shows the fixture's clock with a two-digit hour and no seconds.
    EXPECT_EQ(clock->text(), QStringLiteral("01:05 PM"));

    // Sound has not been switched on yet, so the click must stay silent.
    QTest::mouseClick(clock, Qt::LeftButton);
    EXPECT_TRUE(fixture.said.isEmpty());

    // Showing the switch as on is enough for the next click to speak; the test itself stores
    // nothing in the registry.
    console.showSoundSwitch(true);
    QTest::mouseClick(clock, Qt::LeftButton);
    // Date and time are spoken as one text, not as two announcements.
    ASSERT_EQ(fixture.said.size(), 1);
    EXPECT_EQ(fixture.said.first(), QStringLiteral("Today's date is! 12/13/2026..  Time is! 01:05 PM"));
}

TEST(Console, MinimisingSignalsTheLogout)
{
    ConsoleFixture fixture;
    frmMain console(fixture.context);
    console.show();
    // The spy must be connected before the window is minimised, or it could miss the signal.
    QSignalSpy minimised(&console, &frmMain::minimised);
    console.setWindowState(Qt::WindowMinimized);
    // wait() succeeds for a signal that arrives while it runs the event loop, so the signal has to
    // come after setWindowState() has returned. It gives up after 2000 ms.
    EXPECT_TRUE(minimised.wait(2000));
    EXPECT_EQ(minimised.count(), 1);
    // The window is hidden as well, not just minimised.
    EXPECT_FALSE(console.isVisible());
}
