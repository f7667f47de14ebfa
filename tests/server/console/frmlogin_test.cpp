#include "server/people/administratorsfixture.h"

#include "server/console/frmlogin.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// An upper limit only: the wait ends as soon as the signal arrives.
constexpr int WAIT_MS = 10000;

class FrmLoginTest : public ::testing::Test, public AdministratorsFixture
{
protected:
    void SetUp() override
    {
        storeUsers({hashedUser(QStringLiteral("admin"), QStringLiteral("secret")),
                    hashedUser(QStringLiteral("bob"), QStringLiteral("bobpw"))});
        window.show();
        // A failed assertion in SetUp keeps the test body from running, so no test types into a
        // window that is not on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template<typename T>
    T *child(const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Both boxes are emptied first, as key presses add to the text already there. The spy is
    // local, so a test that wants to count signals needs spies of its own, made before this call.
    void type(const QString &name, const QString &password)
    {
        QLineEdit *user = child<QLineEdit>("txtUserName");
        QLineEdit *pass = child<QLineEdit>("txtPassword");
        user->clear();
        pass->clear();
        QTest::keyClicks(user, name);
        QTest::keyClicks(pass, password);
        QSignalSpy attempted(&window, &frmlogin::loginAttempted);
        QTest::keyClick(pass, Qt::Key_Return);
        // The password is checked off the event loop.
        EXPECT_TRUE(attempted.wait(WAIT_MS));
    }

    // Base classes are constructed before members, so the fixture's login exists by the time the
    // window takes it.
    frmlogin window{login};
};

struct EnterCase {
    const char *name;
    QString userName;
    QString password;
    AdminRank rank;
};

class FrmLoginEnterTest : public FrmLoginTest, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(FrmLoginEnterTest, enterInPasswordBoxLogsIn)
{
    const EnterCase &c = GetParam();
    // These spies live through the whole call of type(), so they would also count a second signal
    // for the same attempt.
    QSignalSpy succeeded(&window, &frmlogin::loginSucceeded);
    QSignalSpy attempted(&window, &frmlogin::loginAttempted);

    type(c.userName, c.password);

    ASSERT_EQ(succeeded.count(), 1);
    // The chief case types " admin " and "secret " and still matches the stored "admin" and
    // "secret". The signal, the window and the session all hold the name as typed, with its
    // spaces.
    EXPECT_EQ(succeeded.at(0).at(0).toString(), c.userName);
    EXPECT_EQ(succeeded.at(0).at(1).value<ConsoleRights>().rank(), c.rank);
    ASSERT_EQ(attempted.count(), 1);
    EXPECT_TRUE(attempted.at(0).at(0).value<LoginResult>().matched());
    // After a success the password box is empty and the button can be used again, so the hidden
    // window is ready for the next login.
    EXPECT_TRUE(child<QLineEdit>("txtPassword")->text().isEmpty());
    EXPECT_EQ(window.userName(), c.userName);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(child<QPushButton>("cmdLogin")->isEnabled());
    EXPECT_EQ(session.userName, c.userName);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Users, FrmLoginEnterTest,
    ::testing::Values(EnterCase{"chief", QStringLiteral(" admin "), QStringLiteral("secret "), AdminRank::Chief},
                      EnterCase{"other", QStringLiteral("bob"), QStringLiteral("bobpw"), AdminRank::Other}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FrmLoginTest, failedLoginKeepsTypedTextsAndWindow)
{
    QSignalSpy succeeded(&window, &frmlogin::loginSucceeded);
    QSignalSpy attempted(&window, &frmlogin::loginAttempted);

    QTest::keyClicks(child<QLineEdit>("txtUserName"), QStringLiteral("admin"));
    QTest::keyClicks(child<QLineEdit>("txtPassword"), QStringLiteral("wrong"));
    QTest::mouseClick(child<QPushButton>("cmdLogin"), Qt::LeftButton);
    // The console goes on while the password is checked; a second press meanwhile is no
    // second attempt.
    EXPECT_FALSE(child<QPushButton>("cmdLogin")->isEnabled());
    // Pressed while the first check is still running; the count of one attempt below shows that it
    // was ignored.
    QTest::keyClick(child<QLineEdit>("txtPassword"), Qt::Key_Return);
    ASSERT_TRUE(attempted.wait(WAIT_MS));

    EXPECT_EQ(succeeded.count(), 0);
    ASSERT_EQ(attempted.count(), 1);
    const LoginResult result = attempted.at(0).at(0).value<LoginResult>();
    EXPECT_FALSE(result.matched());
    // A failed result can still hold the chief's rights, so matched() is what tells a success from
    // a failure.
    EXPECT_TRUE(result.rights.isChief());
    EXPECT_EQ(child<QLineEdit>("txtUserName")->text(), QStringLiteral("admin"));
    EXPECT_EQ(child<QLineEdit>("txtPassword")->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(child<QPushButton>("cmdLogin")->isEnabled());
    EXPECT_EQ(lastLogMessage(), QStringLiteral("Login failed -> admin"));
    // The session keeps the name it had before, where a success puts the user's name.
    EXPECT_EQ(session.userName, QStringLiteral("SYSTEM"));
}

TEST_F(FrmLoginTest, controlsCarryTheirNamesAndCaptions)
{
    EXPECT_EQ(child<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("txtUserName")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(child<QPushButton>("cmdLogin")->text(), QStringLiteral("&Login"));
    EXPECT_EQ(child<QPushButton>("cmdExit")->text(), QStringLiteral("&Shutdown"));
    QStringList labels;
    for (const QLabel *label : window.findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Username :")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Password :")));

    window.setOwnerCaption(QStringLiteral("Morvi Cafe"));
    EXPECT_EQ(child<QLabel>("lblOwner")->text(), QStringLiteral("Morvi Cafe"));

    QMenu *menu = child<QMenu>("mnuFileMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, window.fileMenu());
    EXPECT_EQ(menu->title(), QStringLiteral("File"));
    const QList<QAction *> items = menu->actions();
    // The separator counts as an action too, hence three. The size is asserted because at() must
    // not be called past the end.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->objectName(), QStringLiteral("mnuOpenWindow"));
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Open Window"));
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.at(2)->objectName(), QStringLiteral("mnuShutdown"));
    EXPECT_EQ(items.at(2)->text(), QStringLiteral("Shutdown Server"));
}

TEST_F(FrmLoginTest, everyWayOutAsksForShutdown)
{
    // One spy counts across all three ways, so the expected number grows by one each time. The
    // window lives on in between, since it only asks for the shutdown.
    QSignalSpy shutdown(&window, &frmlogin::shutdownRequested);
    QTest::mouseClick(child<QPushButton>("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(shutdown.count(), 1);
    child<QAction>("mnuShutdown")->trigger();
    EXPECT_EQ(shutdown.count(), 2);
    window.close();
    EXPECT_EQ(shutdown.count(), 3);
}

TEST_F(FrmLoginTest, withoutTrayTheWindowStaysReachable)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    // Hidden first, so that the visible window below can only come from trayiconme().
    window.hide();
    window.trayiconme();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.trayIconShown());
}

TEST_F(FrmLoginTest, openWindowShowsLoginWithNameSetAtLogout)
{
    // A real login hides the window and leaves "bob" as its user; the name set afterwards has to
    // replace it in the box when the menu brings the window back.
    type(QStringLiteral("bob"), QStringLiteral("bobpw"));
    ASSERT_FALSE(window.isVisible());
    window.setUserName(QStringLiteral("SYSTEM"));

    child<QAction>("mnuOpenWindow")->trigger();

    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.trayIconShown());
    EXPECT_EQ(child<QLineEdit>("txtUserName")->text(), QStringLiteral("SYSTEM"));
}

} // namespace
