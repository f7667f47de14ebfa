// Remote commands: Send Control over three stations on 127.0.0.x (station program and
// station updater sockets), Abort Connecting, the remote port afterwards, the missing-file
// message, the quick-access Enable Login, Restart, Refresh and Shutdown, and the counter's
// messages and the staff calls.

#include "common/protocollimits.h"
#include "server/console/clientutilitiestab.h"
#include "server/comms/programlists.h"
#include "server/comms/remotecommands.h"
#include "server/console/remotecommandsmenu.h"
#include "server/comms/securitysettings.h"
#include "server/core/stationcalls.h"
#include "server/console/clientlogintab.h"
#include "server/stations/stationgridmodel.h"
#include "support/testfiles.h"
#include "support/walkfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Received = WalkFixture::Received;

// Drives RemoteCommands directly, through the Client Utilities tab and through the quick-access
// menu, and compares what each station's program socket and updater socket received. The fixture's
// duringWait hook runs inside the waits, which is where the tests press Abort Connecting, stop a
// station or look at locked buttons. After a command they check that the shared channel and the
// tick are back in their resting state, since the next command starts from there.
class RemoteCommandsTest : public ::testing::Test, public WalkFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(setUpStations());
        // Built only after setUpStations, because the channel and its operations are dereferenced
        // here.
        commands = std::make_unique<RemoteCommands>(context, *channel, *channelOperations);
    }

    std::unique_ptr<RemoteCommands> commands;
};

struct ControlCase {
    const char *name;
    int index;
    WalkScope scope;
    QString selected;
    const char *fileBeside; // a file put beside the server program first, or null
    Received programsGet;
    Received updatersGet;
    // One text for each wait: the station's name directly followed by what is being done, as in
    // "PC1Restart".
    QStringList statusTexts;
    QStringList messages;
};

TEST_F(RemoteCommandsTest, SendControlReachesTheChosenStationsOnTheItemsPort)
{
    const ControlCase cases[] = {
        {"restart all", 1, WalkScope::All, u"PC3"_s, nullptr,
         {{"RESTART"}, {"RESTART"}, {"RESTART"}}, {{}, {}, {}}, {u"Restart: sent to 3 stations"_s}, {}},
        {"freeze the selected one", 2, WalkScope::SelectedOnly, u"PC2"_s, nullptr,
         {{}, {"FREEZEALLWINDOW"}, {}}, {{}, {}, {}}, {u"Freeze: sent to 1 station"_s}, {}},
        {"unfreeze, selected name matches no station", 3, WalkScope::SelectedOnly, u"PC9"_s,
         nullptr, {{}, {}, {}}, {{}, {}, {}}, {}, {}},
        {"restart client program all", 4, WalkScope::All, u"PC1"_s, nullptr, {{}, {}, {}},
         {{"RESTARTCLIENTPROG"}, {"RESTARTCLIENTPROG"}, {"RESTARTCLIENTPROG"}},
         {u"Restarting client program: sent to 3 stations"_s}, {}},
        {"start client program on the selected one", 5, WalkScope::SelectedOnly, u"PC3"_s,
         nullptr, {{}, {}, {}}, {{}, {}, {"STARTCLIENTPROG"}},
         {u"Starting client program: sent to 1 station"_s}, {}},
        {"update client program without client.exe", 6, WalkScope::All, u"PC1"_s, nullptr,
         {{}, {}, {}}, {{}, {}, {}}, {}, {u"File client.exe does not exist!"_s}},
        {"update screensaver with bg.jpg", 7, WalkScope::All, u"PC1"_s, "bg.jpg",
         {{}, {}, {}}, {{"UPDATECLIENTSCREEN"}, {"UPDATECLIENTSCREEN"}, {"UPDATECLIENTSCREEN"}},
         {u"Updating client screensaver: sent to 3 stations"_s}, {}},
        {"update animation without flash.swf", 8, WalkScope::SelectedOnly, u"PC1"_s, nullptr,
         {{}, {}, {}}, {{}, {}, {}}, {}, {u"File flash.swf does not exist!"_s}},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        if (c.fileBeside)
            writeFile(cafe.folder() + u'/' + QString::fromLatin1(c.fileBeside), "picture");
        const qsizetype messagesBefore = prompter.messages().size();

        StationWalk *walk = commands->SendControl(c.index, c.scope, c.selected);

        // A missing file starts no walk; every other case ends its walk.
        EXPECT_EQ(walk != nullptr, c.messages.isEmpty());
        EXPECT_EQ(channel->remotePort(), PortId::ClientCommand);
        if (walk) {
            StationWalk::Result result{};
            ASSERT_TRUE(walkEnds(walk, &result));
            EXPECT_EQ(result, StationWalk::Result::Completed);
        }
        EXPECT_EQ(statusSeen, c.statusTexts);
        EXPECT_TRUE(waited.isEmpty());
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->walkRunning());
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_EQ(prompter.texts().mid(messagesBefore), c.messages);
        EXPECT_EQ(receivedByPrograms(), c.programsGet);
        EXPECT_EQ(receivedByUpdaters(), c.updatersGet);
    }
}

// Through the tab as the operator uses it: "All" ticked, the tab locked while the walk runs,
// "Abort Connecting" pressed once every station has been sent the command (it ends the wait
// for answers); the next single-station send goes to the station program.
TEST_F(RemoteCommandsTest, TabSendsToAllAtOnceAndThePortGoesBack)
{
    StationGridModel stations(cafe.db());
    ASSERT_TRUE(stations.refresh());
    SecuritySettings settings(context, *channel);
    ProgramLists programLists(*channel);
    QTabWidget console;
    auto *tab = new ClientUtilitiesTab(*commands, settings, programLists, *channel,
                                       [&] { return stations.currentStation(); });
    console.addTab(new QWidget, u"Client Login"_s);
    console.addTab(tab, u"Client Utilities"_s);
    console.show();
    console.setCurrentWidget(tab);
    auto *list = tab->findChild<QListWidget *>(u"lstSendControl"_s);
    auto *all = tab->findChild<QCheckBox *>(u"chkAllClient"_s);
    auto *send = tab->findChild<QPushButton *>(u"cmdSendControl"_s);
    auto *abort = tab->findChild<QPushButton *>(u"cmdInterruptNow"_s);
    ASSERT_TRUE(list && all && send && abort);
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    for (const ControlEntry &entry : controlEntries())
        EXPECT_TRUE(items.contains(entry.listText));
    EXPECT_EQ(items.size(), 9);
    EXPECT_FALSE(abort->isVisible());
    list->setCurrentRow(4);
    all->setChecked(true);
    bool lockedDuringWalk = false;

    QTest::mouseClick(send, Qt::LeftButton);

    StationWalk *walk = channel->runningWalk();
    ASSERT_TRUE(walk);
    QObject::connect(walk, &StationWalk::progress, [&] {
        lockedDuringWalk = !send->isEnabled() && !console.tabBar()->isEnabled() && abort->isVisible()
                           && abort->isEnabled();
        QTest::mouseClick(abort, Qt::LeftButton);
    });
    StationWalk::Result result{};
    EXPECT_TRUE(walkEnds(walk, &result));
    EXPECT_EQ(result, StationWalk::Result::Aborted);
    EXPECT_TRUE(logMessages().contains(u"Send Control -> Restart client program -> All"_s));
    EXPECT_TRUE(lockedDuringWalk);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(console.tabBar()->isEnabled());
    EXPECT_FALSE(abort->isVisible());
    EXPECT_TRUE(waited.isEmpty());
    channel->SendCommand(ADDRESSES[2], "REFRESH");
    EXPECT_EQ(receivedByUpdaters(),
              (Received{{"RESTARTCLIENTPROG"}, {"RESTARTCLIENTPROG"}, {"RESTARTCLIENTPROG"}}));
    EXPECT_EQ(receivedByPrograms(), (Received{{}, {}, {"REFRESH"}}));
}

// A stop that a web request runs, or a tick that finds the usage's time up, while the walk
// runs ends that usage; the stop's LOCK goes through the station program, even while the walk
// itself talks to the station updaters (a station whose time is up locks itself). The walk
// goes on to the end.
TEST_F(RemoteCommandsTest, AStopOrATickDuringAnUpdaterWalkStillLocksThroughTheStationProgram)
{
    const struct {
        const char *name;
        std::function<void()> duringTheWalk;
        Received programsGet;
    } cases[] = {
        {"a stop", [&] { channelOperations->StopStation(ids[0], inputs()); }, {{"LOCK"}, {}, {}}},
        {"a tick with the time up", [&] {
             clock.advanceSeconds(51 * 60);
             channelOperations->Tick();
         }, {{}, {}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        exec(u"UPDATE PC SET START = ?, STATUS = 'STARTED', MEMBER = 'Anonymous', MEMBERFLAG = 0, "
             u"SETMIN = 60, RATEPERHOUR = 20, USED = 10 WHERE PCID = ?"_s,
             {when(-10 * 60), ids[0]});
        delayMs = 50;
        bool handled = false;
        StationWalk *walk = commands->SendControl(5, WalkScope::All, QString());
        ASSERT_TRUE(walk);
        QObject::connect(walk, &StationWalk::progress, [&] {
            c.duringTheWalk();
            handled = channel->walkRunning();
        });

        StationWalk::Result result{};
        ASSERT_TRUE(walkEnds(walk, &result));
        EXPECT_EQ(result, StationWalk::Result::Completed);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(PcTable::read(cafe.db(), ids[0])->inUse());
        EXPECT_EQ(receivedByUpdaters(),
                  (Received{{"STARTCLIENTPROG"}, {"STARTCLIENTPROG"}, {"STARTCLIENTPROG"}}));
        EXPECT_EQ(receivedByPrograms(), c.programsGet);
    }
}

// One walk at a time: while a message goes round, Send Control and a second message start
// nothing and log nothing; once it has ended they go.
TEST_F(RemoteCommandsTest, NoSecondWalkStartsWhileOneRuns)
{
    delayMs = 20;
    session.userName = u"maria"_s;
    StationWalk *message = commands->SendMessage(u"Closing soon"_s, WalkScope::All, QString());
    ASSERT_TRUE(message);
    const QStringList logBefore = logMessages();

    EXPECT_FALSE(commands->SendControl(2, WalkScope::All, QString()));
    EXPECT_FALSE(commands->SendMessage(u"Again"_s, WalkScope::All, QString()));
    EXPECT_EQ(logMessages(), logBefore);

    ASSERT_TRUE(walkEnds(message));
    EXPECT_TRUE(walkEnds(commands->SendControl(2, WalkScope::SelectedOnly, u"PC1"_s)));
    const QByteArray closing = "MESSAGEmaria,Closing soon";
    EXPECT_EQ(receivedByPrograms(), (Received{{closing, "FREEZEALLWINDOW"}, {closing}, {closing}}));
}

struct QuickCase {
    const char *name;
    QString action;
    bool inUse;
    // What PC2's station program receives, in order. An empty list means the item was refused.
    QList<QByteArray> stationGets;
    QStringList log;
};

TEST_F(RemoteCommandsTest, QuickAccessItemsActOnTheSelectedStation)
{
    ClientLoginTab loginTab(context);
    loginTab.connectOperations(*channelOperations);
    loginTab.connectChannel(*channel);
    connectQuickAccess(loginTab, *commands, {});
    const QuickCase cases[] = {
        {"enable login, idle", u"mnuEnableLogin"_s, false, {"LOGINENABLE"},
         {u"Enable login Computer -> PC2"_s}},
        {"restart, idle", u"mnuRestart"_s, false, {"RESTART"}, {u"Restart Computer -> PC2"_s}},
        {"refresh, idle", u"mnuRefresh"_s, false, {"REFRESH"}, {u"Refresh Computer -> PC2"_s}},
        {"restart, in use", u"mnuRestart"_s, true, {}, {}},
        {"enable login, in use", u"mnuEnableLogin"_s, true, {}, {}},
        {"refresh, in use", u"mnuRefresh"_s, true, {}, {}},
        {"shutdown, idle", u"mnuShutdown"_s, false, {"SHUTDOWN"}, {u"Shutdown Computer -> PC2"_s}},
        {"shutdown, in use: stopped first", u"mnuShutdown"_s, true, {"LOCK", "SHUTDOWN"},
         {u"Shutdown Computer -> PC2"_s}},
    };
    for (const QuickCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        // Every case starts from a freshly written row, since an earlier one may have stopped the
        // station. An idle row has a null START and a single space as STATUS.
        exec(u"UPDATE PC SET START = ?, STATUS = ?, MEMBER = ?, MEMBERFLAG = 0, SETMIN = 60, "
             u"RATEPERHOUR = 20, USED = ? WHERE PCID = ?"_s,
             {c.inUse ? QVariant(when(-10 * 60)) : QVariant(), c.inUse ? u"STARTED"_s : u" "_s,
              c.inUse ? u"Anonymous"_s : QString(), c.inUse ? 10 : 0, ids[1]});
        // The row was changed straight in the database, so the grid has to be read again before
        // PC2 is selected.
        loginTab.refreshStations();
        loginTab.stations().setCurrentRow(1);
        ASSERT_EQ(loginTab.stations().currentStation()->id, ids[1]);
        auto *action = loginTab.quickAccessMenu()->findChild<QAction *>(c.action);
        // The item is enabled for a station in use as well, so the refusal is made when it is
        // triggered and not by greying it out.
        ASSERT_TRUE(action && action->isEnabled());
        const qsizetype recordsBefore = usageRecords().size();
        const QStringList logBefore = logMessages();
        QList<bool> buttons;
        auto connection = QObject::connect(channel.get(), &ClientChannel::stationButtonsChanged,
                                           [&](bool on) { buttons.append(on); });

        action->trigger();
        // The lambda writes to this iteration's list; left connected, the next case's signals
        // would reach a list that no longer exists.
        QObject::disconnect(connection);

        QStringList logged = logMessages().mid(logBefore.size());
        // Keeps only the entries of the quick-access items; anything else logged meanwhile is not
        // compared.
        logged.removeIf([](const QString &m) { return !m.contains(u"Computer -> "_s); });
        EXPECT_EQ(logged, c.log);
        // Only Shutdown ends a running session, which adds one usage record and frees the station.
        // Restart on a station in use must leave both as they were.
        const bool stopped = c.inUse && c.action == u"mnuShutdown"_s;
        EXPECT_EQ(usageRecords().size(), recordsBefore + (stopped ? 1 : 0));
        EXPECT_EQ(PcTable::read(cafe.db(), ids[1])->inUse(), c.inUse && !stopped);
        // Enable Login, Restart and Refresh keep a start from overlapping their wait.
        if (c.action != u"mnuShutdown"_s) {
            // Off and on again around an idle station's command. A refused one must not touch the
            // buttons at all.
            EXPECT_EQ(buttons, c.inUse ? QList<bool>() : (QList<bool>{false, true}));
        }
        EXPECT_TRUE(channel->stationButtonsEnabled());
        EXPECT_EQ(receivedByPrograms(), (Received{{}, c.stationGets, {}}));
    }
}

// Shutdown keeps "Reload Client Program List" from being pressed around its send.
TEST_F(RemoteCommandsTest, ShutdownDisablesTheReloadButtonAroundItsSend)
{
    QList<bool> reloadEnabled;
    QObject::connect(commands.get(), &RemoteCommands::programListReloadEnabledChanged,
                     [&](bool enabled) { reloadEnabled.append(enabled); });
    bool disabledDuringSend = false;
    duringWait = [&](int) { disabledDuringSend = reloadEnabled == QList<bool>{false}; };
    commands->Send(QuickCommand::Shutdown, ids[0], inputs());
    EXPECT_TRUE(disabledDuringSend);
    EXPECT_EQ(reloadEnabled, (QList<bool>{false, true}));
}

} // namespace

namespace {

// "Send Message...": to the selected station or, with "All", to every one, in the name of the
// administrator at the console; a text that cannot go sends nothing.
TEST_F(RemoteCommandsTest, SendMessageReachesTheChosenStationsInTheAdministratorsName)
{
    session.userName = u"maria"_s;
    const QByteArray hello = "MESSAGEmaria,Caf\xc3\xa9 closes at 10";
    const struct {
        const char *name;
        QString text;
        WalkScope scope;
        bool sent;
        Received programsGet;
        QStringList log;
    } cases[] = {
        {"selected", u"Caf\u00e9 closes at 10"_s, WalkScope::SelectedOnly, true, {{}, {hello}, {}},
         {u"Send Message -> PC2"_s}},
        {"all", u"Caf\u00e9 closes at 10"_s, WalkScope::All, true, {{hello}, {hello}, {hello}},
         {u"Send Message -> All"_s}},
        {"blank", u"   "_s, WalkScope::All, false, {{}, {}, {}}, {}},
        {"too long", QString(MAX_MESSAGE_CHARACTERS + 1, u'x'), WalkScope::All, false, {{}, {}, {}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        const QStringList logBefore = logMessages();
        StationWalk *walk = commands->SendMessage(c.text, c.scope, u"PC2"_s);
        EXPECT_EQ(walk != nullptr, c.sent);
        EXPECT_EQ(walkEnds(walk), c.sent);
        EXPECT_EQ(receivedByPrograms(), c.programsGet);
        EXPECT_EQ(logMessages().mid(logBefore.size()), c.log);
        EXPECT_TRUE(tick.isOn());
    }
}

// The grid's row of a calling station stands out until "Acknowledge Call".
TEST_F(RemoteCommandsTest, ACallingStationsRowStandsOutUntilAcknowledged)
{
    ClientLoginTab loginTab(context);
    connectQuickAccess(loginTab, *commands, {});
    loginTab.refreshStations();
    StationGridModel &grid = loginTab.stations();
    // Reads the model as a view would; an invalid QVariant means the row keeps its normal
    // background.
    const auto background = [&](int row) { return grid.data(grid.index(row, 0), Qt::BackgroundRole); };
    EXPECT_FALSE(background(1).isValid());

    ASSERT_EQ(calls.call(u"PC2"_s), StationCalls::Outcome::Noted);
    // The colour is there without another refreshStations(), so the grid takes it from the noted
    // call and not from the station rows read earlier.
    EXPECT_EQ(background(1), QVariant(StationGridModel::CALLING_COLOUR));
    EXPECT_FALSE(background(0).isValid());

    // Acknowledging works on the selected station, so the calling row has to be the current one
    // first.
    grid.setCurrentRow(1);
    auto *acknowledge = loginTab.quickAccessMenu()->findChild<QAction *>(u"mnuAcknowledgeCall"_s);
    ASSERT_TRUE(acknowledge && acknowledge->isEnabled());
    acknowledge->trigger();
    EXPECT_FALSE(background(1).isValid());
    EXPECT_TRUE(logMessages().contains(u"Call acknowledged -> PC2"_s));
}

} // namespace
