/*
 * Drives the administrators grid and its password box as an operator would, by keyboard, and
 * checks the result in the user store. A login decides which names the grid lists. Enter in the
 * box opens a confirmation window for the selected name, and a second, matching entry there stores
 * the new password. The panel and the PasswordChange it uses share the view, the log and a
 * prompter with scripted answers from the fixture, so each test logs in before it selects a row.
 */
#include "server/people/administratorsfixture.h"

#include "support/recordingprompter.h"
#include "server/console/administratorspanel.h"
#include "server/console/frmpasswordconfirm.h"
#include "server/people/passwordchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

class AdministratorsPanelTest : public ::testing::Test, public AdministratorsFixture
{
protected:
    void SetUp() override
    {
        // Two users have hashed passwords and carl has one in clear text, so the tests cover a
        // change away from clear text as well.
        storeUsers({hashedUser(QStringLiteral("admin"), QStringLiteral("secret")),
                    hashedUser(QStringLiteral("bob"), QStringLiteral("bobpw")),
                    clearTextUser(QStringLiteral("carl"), QStringLiteral("carlpw"))});
        panel.show();
        // The typed keys and the visibility checks need a window that is really on screen. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    QTableView *grid() { return panel.findChild<QTableView *>(QStringLiteral("grdUsersGrid")); }
    QLineEdit *changeBox() { return panel.findChild<QLineEdit *>(QStringLiteral("txtChgUserPassword")); }
    frmPasswordConfirm *confirmWindow() { return panel.findChild<frmPasswordConfirm *>(); }

    // Collects the edit and tooltip texts as well as the displayed ones, because a password could
    // be exposed through a role that is not painted in the cell.
    QStringList gridTexts()
    {
        QStringList texts;
        const QAbstractItemModel *model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole})
                    texts.append(model->index(row, column).data(role).toString());
        return texts;
    }

    // Selects row in the grid, types the new password and presses Enter: the confirmation
    // window opens.
    QPointer<frmPasswordConfirm> openConfirm(int row, const QString &first)
    {
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
        QTest::keyClicks(changeBox(), first);
        QTest::keyClick(changeBox(), Qt::Key_Return);
        // Null when no window opened; callers assert on it before typing into it.
        return confirmWindow();
    }

    static void typeConfirmation(frmPasswordConfirm *confirm, const QString &text)
    {
        auto *box = confirm->findChild<QLineEdit *>(QStringLiteral("txtNewPassword"));
        // The box may still hold an earlier attempt, and keyClicks() would add to it.
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The declaration order matters: change takes the prompter and panel takes change, so each has
    // to exist before the next is built.
    RecordingPrompter prompter;
    PasswordChange change{view, prompter, &log};
    AdministratorsPanel panel{view, change};
};

TEST_F(AdministratorsPanelTest, gridShowsNamesOfTheLoginsView)
{
    ASSERT_TRUE(grid());
    ASSERT_TRUE(changeBox());
    EXPECT_EQ(changeBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    login.attempt(QStringLiteral("admin"), QStringLiteral("secret"));
    EXPECT_EQ(grid()->model()->columnCount(), 1);
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Administrator Name"));
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    const QStringList chiefTexts = gridTexts();
    EXPECT_TRUE(chiefTexts.contains(QStringLiteral("carl")));
    for (const QString &secret : {QStringLiteral("secret"), QStringLiteral("bobpw"), QStringLiteral("carlpw")})
        EXPECT_FALSE(chiefTexts.join(u'|').contains(secret)) << secret.toStdString();
    // An Argon2 hash in its usual text form starts with this mark, so a leaked hash would be found
    // here.
    EXPECT_FALSE(chiefTexts.join(u'|').contains(QStringLiteral("$argon2")));

    // Anyone but the chief sees a single row, their own, and it is already the current one.
    login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw"));
    EXPECT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(grid()->model()->index(0, 0).data().toString(), QStringLiteral("bob"));
    EXPECT_EQ(grid()->currentIndex().row(), 0);
}

TEST_F(AdministratorsPanelTest, matchingConfirmationChangesSelectedAdministrator)
{
    login.attempt(QStringLiteral("admin"), QStringLiteral("secret"));
    const QVariant adminBefore = storedPassword(QStringLiteral("admin"));

    // Row 2 is carl while admin is logged in, so the test can tell a change to the selected user
    // from a change to the one logged in.
    QPointer<frmPasswordConfirm> confirm = openConfirm(2, QStringLiteral("fresh"));

    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_TRUE(confirm->isModal());
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Confirm Password Change"));
    QStringList labels;
    for (const QLabel *label : confirm->findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("New Password :")));
    EXPECT_EQ(confirm->findChild<QLineEdit *>(QStringLiteral("txtNewPassword"))->echoMode(),
              QLineEdit::Password);

    QSignalSpy finished(confirm.data(), &QDialog::finished);
    // The trailing space is deliberate: it must count neither as a mismatch nor as part of the
    // password, since "fresh" alone is verified below.
    typeConfirmation(confirm, QStringLiteral("fresh "));
    // The new password is hashed off the event loop.
    ASSERT_TRUE(finished.wait(10000));

    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_TRUE(verifyPassword(storedPassword(QStringLiteral("carl")).toString(), QStringLiteral("fresh")));
    EXPECT_EQ(storedPassword(QStringLiteral("admin")), adminBefore);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(changeBox()->text().isEmpty()); // the new password leaves no trace
    EXPECT_EQ(lastLogMessage(), QStringLiteral("Password changed -> carl"));
}

TEST_F(AdministratorsPanelTest, mismatchYesKeepsWindowNoClosesIt)
{
    login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw"));
    const QVariant before = storedPassword(QStringLiteral("bob"));
    // The answers are used in the order they are scripted: Yes for the first mismatch, No for the
    // second.
    prompter.scriptAnswer(Prompter::Answer::Yes);
    prompter.scriptAnswer(Prompter::Answer::No);

    QPointer<frmPasswordConfirm> confirm = openConfirm(0, QStringLiteral("one"));
    ASSERT_TRUE(confirm);
    QSignalSpy finished(confirm.data(), &QDialog::finished);

    typeConfirmation(confirm, QStringLiteral("two"));
    // Read without waiting: a mismatch is answered before any hashing, so the result is there when
    // the key press returns.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Password mismatch try again!")});

    typeConfirmation(confirm, QStringLiteral("three"));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(storedPassword(QStringLiteral("bob")), before);
}

} // namespace
