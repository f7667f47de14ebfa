// The server brought up in this process with its windows (offscreen, where no tray exists):
// the login window takes over, a login shows the console with the user's rights, and
// minimising the console logs the administrator out.

#include "server/comms/clientchannel.h"
#include "server/core/databaseconfigtab.h"
#include "server/core/frmmain.h"
#include "server/core/serverstartup.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/ticktimer.h"
#include "server/stations/stationoperations.h"
#include "server/people/frmlogin.h"
#include "support/consolefixture.h"
#include "support/environmentguard.h"
#include "support/loopbackserver.h"
#include "support/portoffset.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// One complete server with its own settings folder, café, clock and prompter. Building it does not
// start it: each test calls startup.run() itself, so it can prepare things first and check the
// outcome.
struct StartedServer {
    StartedServer()
        : autostart(QStringLiteral("XDG_CONFIG_HOME").toLatin1().constData(), configHome.path().toLocal8Bit().constData())
        , clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)))
        , startup(ServerOptions{cafe.folder(), DisplayMode::Windows}, ProgramVersion{2, 1, 7}, prompter, clock)
    {
        // Done here, after the café folder exists and before a test can call run(), so the server
        // starts with it in place.
        keepServerOnLoopback(cafe.folder());
    }

    // Types the name and password into the real login window and returns once the attempt has been
    // decided, whether it was accepted or refused. The caller checks which of the two it was.
    void logIn(const QString &name, const QString &password)
    {
        frmlogin *login = startup.loginWindow();
        login->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(name);
        auto *passwordBox = login->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        passwordBox->setText(password);
        // The spy has to listen before the key is pressed, or a signal sent at once would be
        // missed.
        QSignalSpy attempted(login, &frmlogin::loginAttempted);
        QTest::keyClick(passwordBox, Qt::Key_Return);
        // The password is checked off the event loop.
        EXPECT_TRUE(attempted.wait(10000));
    }

    // The newest entry comes first, which is why the tests look at first() for what has just
    // happened.
    QStringList logMessages() const
    {
        QStringList out;
        for (const auto &entry : startup.context().log->entries())
            out.append(entry.message);
        return out;
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // guard uses its path, and startup comes last because it is given the café's folder, the
    // prompter and the clock, and so goes away before them.
    QTemporaryDir configHome;
    EnvironmentGuard autostart;
    TempCafe cafe;
    ManualClock clock;
    RecordingPrompter prompter;
    mutable ServerStartup startup;
};

} // namespace

TEST(ServerStartupInProcess, LoginShowsTheConsoleWithTheChiefsRightsAndMinimisingLogsOut)
{
    StartedServer server;
    // run() hands back a value only when the start failed; the messages the prompter recorded then
    // explain why.
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();
    frmMain *console = server.startup.console();
    frmlogin *login = server.startup.loginWindow();
    // The title shows the first number of the version alone and then all three run together: 2, 1,
    // 7 becomes "Ver. 2 Build217".
    EXPECT_EQ(console->windowTitle(), QStringLiteral("KUVALON Ver. 2 Build217"));
    EXPECT_FALSE(console->isVisible());
    EXPECT_TRUE(login->isVisible()); // no tray offscreen: the window stands in for it
    auto *users = console->findChild<QTableView *>(QStringLiteral("grdUsersGrid"));
    ASSERT_NE(users, nullptr);
    EXPECT_FALSE(users->isEnabled());

    // Blanks around the name and before the password do not stop the login, yet the session, the
    // label and the log keep the name exactly as typed.
    server.logIn(QStringLiteral("  admin "), QStringLiteral(" ") + TempCafe::ADMIN_PASSWORD);
    EXPECT_TRUE(console->isVisible());
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(users->isEnabled());
    EXPECT_EQ(server.startup.context().session->userName, QStringLiteral("  admin "));
    EXPECT_EQ(console->findChild<QLabel *>(QStringLiteral("lblUsername"))->text(), QStringLiteral("  admin "));

    console->setWindowState(Qt::WindowMinimized);
    // The reaction to minimising may need the event loop, so the test lets it run until the
    // console is hidden, for two seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !console->isVisible(); }, 2000));
    // SYSTEM is the user name the session carries while nobody is logged in; the login window goes
    // back to it as well.
    EXPECT_EQ(server.startup.context().session->userName, QStringLiteral("SYSTEM"));
    EXPECT_EQ(login->userName(), QStringLiteral("SYSTEM"));
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(server.logMessages().first(), QStringLiteral("Logout -> ") + QStringLiteral("  admin "));
}

TEST(ServerStartupInProcess, WrongPasswordKeepsTheConsoleHiddenButLogsTheAttempt)
{
    StartedServer server;
    ASSERT_FALSE(server.startup.run().has_value());
    server.logIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    EXPECT_FALSE(server.startup.console()->isVisible());
    // The refused name is logged, but the session below still belongs to SYSTEM.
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
    // The clock stands at 10:00 and the station started at 09:30 with 60 minutes set, so it is
    // halfway through its time and plainly in use.
    ASSERT_TRUE(runStatement(server.cafe.db(),
                             QStringLiteral("INSERT INTO PC (PCNO, IP, START, STATUS, SETMIN) "
                                            "VALUES ('PC01', '127.0.0.9', '2026-12-13 09:30:00', "
                                            "'STARTED', 60)")));
    TickTimer &tick = *server.startup.context().tick;
    // Switched on so that the check at the end means something: a refused close must leave the
    // time-keeping running.
    tick.switchOn();
    frmMain *console = server.startup.console();
    auto *close = console->findChild<QPushButton *>(QStringLiteral("cmdClose"));
    ASSERT_NE(close, nullptr);
    // Only the difference counts, so messages from the start or the login do not disturb the
    // check.
    const qsizetype before = server.prompter.messages().size();

    // Both ways of closing are tried one after the other and each must ask once, hence the two
    // messages expected below. The second can only ask because the first left the console open.
    QTest::mouseClick(close, Qt::LeftButton);
    console->close();

    ASSERT_EQ(server.prompter.messages().size(), before + 2);
    const RecordingPrompter::Message asked = server.prompter.messages().constLast();
    EXPECT_EQ(asked.text, QStringLiteral("1 stations are in use. Closing stops the server: the "
                                         "stations keep counting and are charged when it starts "
                                         "again. Close now?"));
    EXPECT_EQ(asked.icon, Prompter::Icon::Question);
    EXPECT_TRUE(tick.isOn());
    EXPECT_TRUE(console->isVisible());
}

TEST(ServerStartupInProcess, ConsoleComesWithItsCommandSocketAndTheMembersFrame)
{
    StartedServer server;
    QUdpSocket probe;
    // Binding the port here first shows that it is free, so a failure further down is the server's
    // own. The probe must be closed before run(), which needs the same port.
    ASSERT_TRUE(bindAsServerCommandPort(probe, QHostAddress(LOOPBACK_SERVER_IP)));
    probe.close();
    ASSERT_FALSE(server.startup.run().has_value()) << server.prompter.texts().join(u'|').toStdString();

    ClientChannel *channel = server.startup.channel();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->isBound());
    EXPECT_EQ(channel->localAddress(), QHostAddress(LOOPBACK_SERVER_IP));
    EXPECT_EQ(channel->localPort(), port(PortId::ServerCommand));
    auto *newClient = server.startup.console()->findChild<QPushButton *>(QStringLiteral("cmdAddHost"));
    ASSERT_NE(newClient, nullptr);
    // The channel is asked and the console's button must follow, which shows that the two were
    // connected during the start. Both directions are tried, as the button could have started in
    // either state.
    channel->SetStationButtons(ButtonState::Disabled);
    EXPECT_FALSE(newClient->isEnabled());
    channel->SetStationButtons(ButtonState::Enabled);
    EXPECT_TRUE(newClient->isEnabled());

    auto *members = server.startup.console()->databaseConfigTab()->findChild<QWidget *>(
        QStringLiteral("fraAccountRecords"));
    ASSERT_NE(members, nullptr);
    // Checked before and after the login, so the frame is shown to be opened by the login and not
    // by the start.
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
    // Nothing is saved between this line and the read below, so 37.50 can only come from the field
    // itself.
    rate->setText(QStringLiteral("37.50"));

    const ConsoleInputs inputs = server.startup.stationOperations()->currentInputs();
    EXPECT_EQ(inputs.defaultRate, QStringLiteral("37.50"));
    EXPECT_EQ(inputs.userName, QStringLiteral("admin"));
}
