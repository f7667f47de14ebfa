// The Client Utilities tab as the operator works it, with three stations on 127.0.0.x: the
// security settings with their options and "All", the allowed-program buttons with the texts
// as typed, and the running-program list with "End Task".

#include "server/console/clientutilitiestab.h"
#include "server/comms/programlists.h"
#include "server/comms/remotecommands.h"
#include "server/comms/securitysettings.h"
#include "server/stations/stationgridmodel.h"
#include "support/walkfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Received = WalkFixture::Received;

// Puts the tab into a real QTabWidget and works it by clicks, while WalkFixture's three stations
// record what reaches them. The second station is the selected one, so a Received value such as
// {{}, {x}, {}} means that just PC2 got x. What a test does in the middle of a walk goes into
// duringWait, which is called at each pause.
class ClientUtilitiesTabTest : public ::testing::Test, public WalkFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes gtest skip the test body, which would otherwise use a
        // null tab.
        ASSERT_TRUE(setUpStations());
        commands = std::make_unique<RemoteCommands>(context, *channel, *channelOperations);
        settings = std::make_unique<SecuritySettings>(context, *channel);
        programLists = std::make_unique<ProgramLists>(*channel);
        stations = std::make_unique<StationGridModel>(cafe.db());
        ASSERT_TRUE(stations->refresh());
        // Row 1 is PC2. A middle station is a good choice, since sending to the first or the last
        // by mistake shows up.
        stations->setCurrentRow(1);
        // The tab gets a function and not a station, so it can ask for the current one when it
        // needs it. addTab() below makes the console the tab's owner; the console is declared
        // after the command objects and is therefore destroyed before them.
        tab = new ClientUtilitiesTab(*commands, *settings, *programLists, *channel,
                                     [this] { return stations->currentStation(); });
        // The empty page gives the tab bar a second place to go, as in the real console, where the
        // bar is locked during a walk.
        console.addTab(new QWidget, u"Client Login"_s);
        console.addTab(tab, u"Client Utilities"_s);
        console.show();
        console.setCurrentWidget(tab);
    }

    // Reports a missing name and returns null without stopping the test, so a wrong name is
    // followed by a crash at the first use.
    template<typename Widget>
    Widget *child(const QString &name)
    {
        auto *found = tab->findChild<Widget *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    std::unique_ptr<RemoteCommands> commands;
    std::unique_ptr<SecuritySettings> settings;
    std::unique_ptr<ProgramLists> programLists;
    std::unique_ptr<StationGridModel> stations;
    QTabWidget console;
    ClientUtilitiesTab *tab = nullptr;
};

// One click on "Send Control" as the tab opens sends nothing: no command is chosen yet.
TEST_F(ClientUtilitiesTabTest, OpensWithNoCommandChosenSoSendControlAloneSendsNothing)
{
    auto *list = child<QListWidget>(u"lstSendControl"_s);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // Ticked so that a command sent by mistake would reach all three stations and not be missed.
    child<QCheckBox>(u"chkAllClient"_s)->setChecked(true);

    QTest::mouseClick(child<QPushButton>(u"cmdSendControl"_s), Qt::LeftButton);

    // Programs and updaters are recorded separately, and neither may have received anything.
    EXPECT_EQ(receivedByPrograms(), (Received{{}, {}, {}}));
    EXPECT_EQ(receivedByUpdaters(), (Received{{}, {}, {}}));
}

TEST_F(ClientUtilitiesTabTest, ShowsTheSelectedComputer)
{
    EXPECT_EQ(child<QLabel>(u"lblMiscHostName"_s)->text(), u"PC2"_s);
}

TEST_F(ClientUtilitiesTabTest, SendSettingWithAllGoesToEveryStationAndAbortConnectingEndsTheWalk)
{
    child<QListWidget>(u"lstSecuritySetting"_s)->setCurrentRow(6);
    child<QRadioButton>(u"optDisable"_s)->setChecked(true);
    child<QCheckBox>(u"chkSecurityAllClient"_s)->setChecked(true);
    auto *send = child<QPushButton>(u"cmdSecuritySend"_s);
    auto *abort = child<QPushButton>(u"cmdInterruptNow"_s);
    bool lockedDuringWalk = false;

    QTest::mouseClick(send, Qt::LeftButton);

    StationWalk *walk = channel->runningWalk();
    ASSERT_TRUE(walk);
    QObject::connect(walk, &StationWalk::progress, [&] {
        lockedDuringWalk = !send->isEnabled() && !console.tabBar()->isEnabled() && abort->isVisible();
        QTest::mouseClick(abort, Qt::LeftButton);
    });
    StationWalk::Result result{};
    EXPECT_TRUE(walkEnds(walk, &result));
    EXPECT_EQ(result, StationWalk::Result::Aborted);
    EXPECT_TRUE(lockedDuringWalk);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(console.tabBar()->isEnabled());
    EXPECT_FALSE(abort->isVisible());
    EXPECT_EQ(receivedByPrograms(),
              (Received{{"DISABLEPRINTERCONTROL"}, {"DISABLEPRINTERCONTROL"}, {"DISABLEPRINTERCONTROL"}}));
}

TEST_F(ClientUtilitiesTabTest, ProgramListButtonsSendToTheSelectedStation)
{
    child<QLineEdit>(u"txtlabel"_s)->setText(u" A"_s);
    child<QLineEdit>(u"txtDirectory"_s)->setText(u"C:\\GAMES"_s);
    child<QLineEdit>(u"txtProgFilename"_s)->setText(u"GAME.EXE "_s);
    const struct {
        QString button;
        QByteArray sent;
    } cases[] = {
        {u"cmdSendProgLine"_s, "ADDPROG A,C:\\GAMES,GAME.EXE "},
        {u"cmdClearProgList"_s, "CLEARPROGLIST"},
        {u"cmdReload"_s, "PROGLISTRELOAD"},
        {u"cmdListProg"_s, "PROGLISTRUNNING"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        ASSERT_TRUE(renewStationSockets());
        auto *button = child<QPushButton>(c.button);
        bool disabledDuringSend = false;
        duringWait = [&](int) { disabledDuringSend = !button->isEnabled(); };
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(disabledDuringSend);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(receivedByPrograms(), (Received{{}, {c.sent}, {}}));
    }
}

TEST_F(ClientUtilitiesTabTest, EndTaskClosesTheTitleChosenFromTheStationsReply)
{
    QTest::mouseClick(child<QPushButton>(u"cmdListProg"_s), Qt::LeftButton);
    ASSERT_TRUE(renewStationSockets());
    QUdpSocket station;
    ASSERT_TRUE(station.bind(QHostAddress(ADDRESSES[1]), 0));
    station.writeDatagram("PROGLISTRUNNING,Notepad,Calculator", SERVER_ADDRESS, port(PortId::ServerCommand));
    auto *running = child<QListWidget>(u"lstProgramRunning"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->count() == 2; }, 5000));
    EXPECT_EQ(running->item(0)->text(), u"Notepad"_s);
    EXPECT_EQ(running->item(1)->text(), u"Calculator"_s);
    running->setCurrentRow(1);
    auto *endTask = child<QPushButton>(u"cmdEndTask"_s);
    QSignalSpy finished(programLists.get(), &ProgramLists::endTaskFinished);

    QTest::mouseClick(endTask, Qt::LeftButton);

    // Off until the station has been asked for its list again.
    EXPECT_FALSE(endTask->isEnabled());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(endTask->isEnabled());
    EXPECT_EQ(receivedByPrograms(), (Received{{}, {"ENDTASKCalculator", "PROGLISTRUNNING"}, {}}));
}

} // namespace
