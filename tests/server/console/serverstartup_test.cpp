// The server brought up in this process with its windows (offscreen, where no tray exists):
// the login window takes over, a login shows the console with the user's rights, and
// minimising the console logs the administrator out.

#include "support/manualclock.h"
#include "server/comms/clientchannel.h"
#include "server/console/databaseconfigtab.h"
#include "server/console/frmmain.h"
#include "server/console/serverstartup.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/ticktimer.h"
#include "server/stations/stationoperations.h"
#include "server/console/frmlogin.h"
#include "server/console/clientlogintab.h"
#include "server/console/stationgrid.h"
#include "server/comms/server/listeners.h"
#include "server/comms/server/server.h"
#include "server/stations/stationgridmodel.h"
#include "support/consolefixture.h"
#include "support/environmentguard.h"
#include "support/loopbackserver.h"
#include "support/portoffset.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Holds all that a server needs but does not start it: each test calls startup.run() itself and
// checks that the optional it returns is empty, which means no error. Members are built in the
// order of their declaration and destroyed in reverse, and several depend on an earlier one, so
// the order must be kept.
struct StartedServer {
    StartedServer()
        : autostart(QStringLiteral("XDG_CONFIG_HOME").toLatin1().constData(), configHome.path().toLocal8Bit().constData())
        , clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)))
        , startup(ServerOptions{cafe.folder(), DisplayMode::Windows}, ProgramVersion{2, 1, 7}, prompter, clock)
    {
        // Runs in the constructor, so the settings in the cafe's folder are in place before a test
        // can call run().
        keepServerOnLoopback(cafe.folder());
    }

    // Types into the login window's own boxes and presses Return in the password box. It comes
    // back after a refused login as well as an accepted one, so the caller has to check which it
    // was.
    void logIn(const QString &name, const QString &password)
    {
        frmlogin *login = startup.loginWindow();
        login->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(name);
        auto *passwordBox = login->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        passwordBox->setText(password);
        // The spy must exist before the key is pressed, or a quick answer could be missed and the
        // wait would run out.
        QSignalSpy attempted(login, &frmlogin::loginAttempted);
        QTest::keyClick(passwordBox, Qt::Key_Return);
        // The password is checked off the event loop.
        EXPECT_TRUE(attempted.wait(10000));
    }

    // Keeps the order of the log. The tests read first() as the latest entry, so they count on the
    // newest being at the front.
    QStringList logMessages() const
    {
        QStringList out;
        for (const auto &entry : startup.context().log->entries())
            out.append(entry.message);
        return out;
    }

    // Comes before the guard, which takes this folder's path for XDG_CONFIG_HOME.
    QTemporaryDir configHome;
    EnvironmentGuard autostart;
    TempCafe cafe;
    ManualClock clock;
    RecordingPrompter prompter;
    // Declared last, so it is destroyed first, while the cafe, clock and prompter it was given
    // still exist. It is mutable so that the const logMessages() can ask it for its context.
    mutable ServerStartup startup;
};

} // namespace

TEST(ServerStartupInProcess, LoginShowsTheConsoleWithTheChiefsRightsAndMinimisingLogsOut)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    frmMain *console = server.startup.console();
    frmlogin *login = server.startup.loginWindow();
    // ProgramVersion{2, 1, 7} gives "Ver. 2", and its three numbers run together give "Build217".
    EXPECT_EQ(console->windowTitle(), QStringLiteral("KUVALON Ver. 2 Build217"));
    EXPECT_FALSE(console->isVisible());
    EXPECT_TRUE(login->isVisible()); // no tray offscreen: the window stands in for it
    auto *users = console->findChild<QTableView *>(QStringLiteral("grdUsersGrid"));
    ASSERT_NE(users, nullptr);
    EXPECT_FALSE(users->isEnabled());

    // The blanks around the name and before the password do not stop the login. The name is kept
    // as typed, though, so the session, the label and the log entry below all hold "  admin " with
    // its blanks.
    server.logIn(QStringLiteral("  admin "), QStringLiteral(" ") + TempCafe::ADMIN_PASSWORD);
    EXPECT_TRUE(console->isVisible());
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(users->isEnabled());
    EXPECT_EQ(server.startup.context().session->userName, QStringLiteral("  admin "));
    EXPECT_EQ(console->findChild<QLabel *>(QStringLiteral("lblUsername"))->text(), QStringLiteral("  admin "));

    QTest::mouseClick(console->findChild<QPushButton *>(QStringLiteral("cmdLogout")), Qt::LeftButton);
    // The console may be hidden after the click has returned, so this waits up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !console->isVisible(); }, 2000));
    // SYSTEM is the session's user name while nobody is logged in.
    EXPECT_EQ(server.startup.context().session->userName, QStringLiteral("SYSTEM"));
    EXPECT_EQ(login->userName(), QString());
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(server.logMessages().first(), QStringLiteral("Logout -> ") + QStringLiteral("  admin "));
}

TEST(ServerStartupInProcess, WrongPasswordKeepsTheConsoleHiddenButLogsTheAttempt)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value());
    server.logIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    EXPECT_FALSE(server.startup.console()->isVisible());
    auto *refused = server.startup.loginWindow()->findChild<QLabel *>(QStringLiteral("lblLoginRefused"));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(refused->text(), QStringLiteral("Wrong user name or password. Type them again."));
    // The attempt is logged with the name that was typed, while the session checked below stays
    // with SYSTEM.
    EXPECT_EQ(server.logMessages().first(), QStringLiteral("Login failed -> admin"));
    EXPECT_EQ(server.startup.context().session->userName, QStringLiteral("SYSTEM"));
}

// With a station in use, "Close" and the title bar's X ask first, and No (the default) keeps
// the server running. (Yes ends this process's event loops, so it is left to the question's
// own test.)
TEST(ServerStartupInProcess, ClosingWithAStationInUseAsksFirst)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    server.logIn(QStringLiteral("admin"), TempCafe::ADMIN_PASSWORD);
    // Written straight to the database after the login. The station started at 09:30 with 60
    // minutes set, and the clock stands at 10:00, so it is in the middle of its time.
    ASSERT_TRUE(runStatement(server.cafe.db(),
                             QStringLiteral("INSERT INTO PC (PCNO, IP, START, STATUS, SETMIN) "
                                            "VALUES ('PC01', '127.0.0.9', '2026-12-13 09:30:00', "
                                            "'STARTED', 60)")));
    TickTimer &tick = *server.startup.context().tick;
    // Switched on here so that the check at the end means something: after a No the tick must
    // still be running.
    tick.switchOn();
    frmMain *console = server.startup.console();
    auto *close = console->findChild<QPushButton *>(QStringLiteral("cmdClose"));
    ASSERT_NE(close, nullptr);
    // Starting and logging in may have left messages, so only the increase is compared.
    const qsizetype before = server.prompter.messages().size();

    // Both ways of closing are tried, the button and the window's own close. Each must ask once,
    // which makes the two extra messages expected below. No answer is scripted, so the prompter's
    // default applies.
    QTest::mouseClick(close, Qt::LeftButton);
    console->close();

    ASSERT_EQ(server.prompter.messages().size(), before + 2);
    const RecordingPrompter::Message asked = server.prompter.messages().constLast();
    EXPECT_EQ(asked.text, QStringLiteral("1 stations are in use. Closing stops the server: the "
                                         "stations keep counting and are charged when it starts "
                                         "again. Close now?"));
    EXPECT_EQ(asked.icon, Prompter::Icon::Question);
    // Finding the tick on and the console visible shows that a refused close leaves the server as
    // it was.
    EXPECT_TRUE(tick.isOn());
    EXPECT_TRUE(console->isVisible());
}

TEST(ServerStartupInProcess, ConsoleComesWithItsCommandSocketAndTheMembersFrame)
{
    StartedServer server;
    QUdpSocket probe;
    // Makes sure that the command port is free before the server wants it. If this fails, another
    // socket holds the port and the server's own binding is not to blame.
    ASSERT_TRUE(bindAsServerCommandPort(probe, QHostAddress(LOOPBACK_SERVER_IP)));
    // The port has to be given back before run(), as the server binds it there.
    probe.close();
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();

    ClientChannel *channel = server.startup.channel();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->isBound());
    EXPECT_EQ(channel->localAddress(), QHostAddress(LOOPBACK_SERVER_IP));
    // The number is asked from port() and not written out, so the test follows the port the server
    // was told to use.
    EXPECT_EQ(channel->localPort(), port(PortId::ServerCommand));
    auto *newClient = server.startup.console()->findChild<QPushButton *>(QStringLiteral("cmdAddHost"));
    ASSERT_NE(newClient, nullptr);
    // Disabled first and enabled after, so that each call has to change the console's button; one
    // check alone could pass with the channel not connected to it.
    channel->SetStationButtons(ButtonState::Disabled);
    EXPECT_FALSE(newClient->isEnabled());
    channel->SetStationButtons(ButtonState::Enabled);
    EXPECT_TRUE(newClient->isEnabled());

    auto *members = server.startup.console()->tab(ConsoleTab::Members)->findChild<QWidget *>(
        QStringLiteral("fraAccountRecords"));
    ASSERT_NE(members, nullptr);
    // The frame is locked until the chief administrator logs in, which is why it is checked on
    // both sides of the login.
    EXPECT_FALSE(members->isEnabled());
    server.logIn(QStringLiteral("admin"), TempCafe::ADMIN_PASSWORD);
    EXPECT_TRUE(members->isEnabled());
}

// A usage that ends by itself is charged with what the Billing tab's default rate field
// holds, even before the operator has saved it, and booked to the logged-in administrator.
TEST(ServerStartupInProcess, OperationsReadTheDefaultRateFieldAndTheUser)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    server.logIn(QStringLiteral("admin"), TempCafe::ADMIN_PASSWORD);
    auto *rate = server.startup.console()->findChild<QLineEdit *>(QStringLiteral("txtRatePerHour"));
    ASSERT_NE(rate, nullptr);
    rate->setText(QStringLiteral("37.50"));

    // Asked for after the text was changed and without saving, so a rate remembered from the start
    // would show up here as a wrong value.
    const ConsoleInputs inputs = server.startup.stationOperations()->currentInputs();
    EXPECT_EQ(inputs.defaultRate, QStringLiteral("37.50"));
    EXPECT_EQ(inputs.userName, QStringLiteral("admin"));
}

namespace {

// One user name and whether it counts as the chief administrator. The name member becomes part of
// the test's name, so it may hold only letters, digits and underscores.
struct RightsCase {
    const char *name;
    QString userName;
    bool chief;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RightsCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConsoleRightsTest : public ::testing::TestWithParam<RightsCase>
{
};

} // namespace

// Every control that only the chief administrator may use follows the login, wherever on
// the console its panel sits; what the rights do not govern stays as it was.
TEST_P(ConsoleRightsTest, EveryGovernedControlFollowsTheLogin)
{
    const RightsCase &c = GetParam();
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    frmMain *console = server.startup.console();
    const ConsoleRights rights = ConsoleRights::forUserName(c.userName);
    // Checks the rank taken from the name first, so that a wrong rank is not mistaken for a
    // control that fails to follow it.
    ASSERT_EQ(rights.isChief(), c.chief);
    // From the opposite rights first, so that every change shows.
    console->applyRights(ConsoleRights(c.chief ? AdminRank::Other : AdminRank::Chief), InventoryUse::None);
    console->applyRights(rights, InventoryUse::None);

    // The names are searched under the whole console, so a panel may move to another tab without a
    // change here. A further control for the chief alone needs its name added to this list.
    for (const char *name : {"grdGlobalVar", "grdOthersDesc", "DataGridRates", "DataGridRateSchedule",
                             "TicketsPanel", "fraAccountRecords", "fraAccountDatabaseSetting",
                             "cmdPurge", "grdUsersGrid"}) {
        auto *control = console->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->isEnabled(), c.chief) << name;
    }
    // Must be enabled for every case, chief or not, as the rights do not govern it.
    EXPECT_TRUE(console->findChild<QWidget *>(QStringLiteral("txtAddMinutes"))->isEnabled());
    StationGrid *grid = console->clientLoginTab()->grid();
    EXPECT_EQ(grid->rowEditing(), c.chief);
    // Comparing with Editable gives a bool, so one line covers both the chief and the others.
    EXPECT_EQ(grid->stations().nameAddressEditing() == NameAddressEditing::Editable, c.chief);
}

// Case and outer blanks do not matter, so "  ADMIN " is the chief. The whole name has to match,
// though: "admin2" is not, and neither is SYSTEM, the name in the session after a logout.
INSTANTIATE_TEST_SUITE_P(
    Users, ConsoleRightsTest,
    ::testing::Values(RightsCase{"admin", QStringLiteral("admin"), true},
                      RightsCase{"adminAnyCaseAndSpaces", QStringLiteral("  ADMIN "), true},
                      RightsCase{"otherUser", QStringLiteral("bob"), false},
                      RightsCase{"nameContainingAdmin", QStringLiteral("admin2"), false},
                      RightsCase{"systemAfterLogout", QStringLiteral("SYSTEM"), false}),
    [](const auto &info) { return std::string(info.param.name); });

// Entering a tab shows what is current there: the station picked in the grid on Client
// Utilities, today on the Reports calendar, the stations waiting on a login on Database
// Configuration and the request listener's address on Administration.
// The members have a tab of their own; the Database Configuration tab keeps the settings.
TEST(ServerStartupInProcess, TheMembersFrameIsOnTheMembersTab)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    frmMain *console = server.startup.console();
    const struct {
        ConsoleTab tab;
        bool members;
    } cases[] = {{ConsoleTab::Members, true}, {ConsoleTab::DatabaseConfiguration, false}};
    for (const auto &c : cases) {
        // The same checks run for both tabs, so a failure needs the tab's number to tell which one
        // it was.
        SCOPED_TRACE(int(c.tab));
        QWidget *page = console->tab(c.tab);
        ASSERT_NE(page, nullptr);
        // Each tab must hold exactly one of the two widgets: the member box on Members, the
        // account frame on Database Configuration. Looking for both on both tabs also catches a
        // widget left behind on the wrong one.
        EXPECT_EQ(page->findChild<QComboBox *>(QStringLiteral("DataComboMember")) != nullptr, c.members);
        EXPECT_EQ(page->findChild<QWidget *>(DatabaseConfigTab::ACCOUNT_FRAME_NAME) != nullptr, !c.members);
    }
}

TEST(ServerStartupInProcess, TabsShowWhatIsCurrentWhenEntered)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    // The only station: the start's placeholder row gives way to it.
    ASSERT_TRUE(runStatement(server.cafe.db(), QStringLiteral("DELETE FROM PC")));
    ASSERT_TRUE(runStatement(server.cafe.db(),
                             QStringLiteral("INSERT INTO PC (PCNO, IP, STATUS) "
                                            "VALUES ('PC07', '127.0.0.9', 'OPEN')")));
    frmMain *console = server.startup.console();
    // The row was written behind the grid's back, so the stations are read again before one is
    // picked. With PC07 as the only station, row 0 is certain to be it.
    ASSERT_TRUE(console->clientLoginTab()->stations().refresh());
    console->clientLoginTab()->stations().setCurrentRow(0);
    auto *calendar = console->findChild<QCalendarWidget *>(QStringLiteral("RptCalendar"));
    ASSERT_NE(calendar, nullptr);
    // Moved well away from the clock's day, so that finding today there later proves that entering
    // the tab set it.
    calendar->setSelectedDate(QDate(2020, 1, 1));
    auto *tabs = console->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);

    // The values of ConsoleTab serve as tab indexes. Each change of index enters a tab, and what
    // it filled in stays there, so all four can be checked after the loop.
    for (const ConsoleTab tab : {ConsoleTab::ClientUtilities, ConsoleTab::Reports,
                                 ConsoleTab::DatabaseConfiguration, ConsoleTab::Administration})
        tabs->setCurrentIndex(int(tab));

    EXPECT_EQ(console->findChild<QLabel *>(QStringLiteral("lblMiscHostName"))->text(), QStringLiteral("PC07"));
    // Today means the manual clock's date, 13 December 2026, and not that of the machine.
    EXPECT_EQ(calendar->selectedDate(), server.clock.now().date());
    // PC07 is OPEN and nobody is waiting for a login, hence the 0.
    EXPECT_EQ(console->findChild<QLabel *>(QStringLiteral("Label15"))->text(),
              QStringLiteral("0 Connected Clients Requesting for Login"));
    EXPECT_EQ(console->findChild<QLineEdit *>(QStringLiteral("TxtServerIP"))->text(),
              server.startup.cafe().listeners().request().ServerIP());
}
