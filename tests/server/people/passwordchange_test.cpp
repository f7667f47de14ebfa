#include "administratorsfixture.h"

#include "server/core/db/sqlrunner.h"
#include "support/recordingprompter.h"
#include "server/people/passwordchange.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// The fixture is a base class, so its view already exists when the change member below is
// initialised with it.
class PasswordChangeTest : public ::testing::Test, public AdministratorsFixture
{
protected:
    void SetUp() override
    {
        // One account of each stored form: admin's password is a hash and bob's is clear text, so
        // the changes to bob's also replace clear text with a hash.
        storeUsers({hashedUser(QStringLiteral("admin"), QStringLiteral("secret")),
                    clearTextUser(QStringLiteral("bob"), QStringLiteral("bobpw"))});
    }

    // Declared before change, whose initialiser needs it.
    RecordingPrompter prompter;
    PasswordChange change{view, prompter};
};

TEST_F(PasswordChangeTest, confirmationWithTrailingSpaceStoresHashOfTrimmedText)
{
    ASSERT_TRUE(login.attempt(QStringLiteral("admin"), QStringLiteral("secret")).matched());
    // Admin is in row 0 and bob in row 1. The selected row is the one that changes, not the
    // account that logged in.
    view.setCurrentRow(1);
    const QVariant adminBefore = storedPassword(QStringLiteral("admin"));

    EXPECT_EQ(change.confirm(QStringLiteral("newpw"), QStringLiteral("newpw ")),
              PasswordChangeOutcome::Changed);

    const QString stored = storedPassword(QStringLiteral("bob")).toString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("newpw")));
    // verifyPassword does not trim, so this shows that the text was trimmed before it was hashed.
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("newpw ")));
    EXPECT_EQ(storedPassword(QStringLiteral("admin")), adminBefore);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Goes through the real login as well: the new password is accepted and the old one no longer
    // works.
    EXPECT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("newpw")).matched());
    EXPECT_FALSE(login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw")).matched());
}

TEST_F(PasswordChangeTest, otherAdministratorChangesOnlyOwnPassword)
{
    ASSERT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw")).matched());
    const QVariant adminBefore = storedPassword(QStringLiteral("admin"));
    view.setCurrentRow(1); // there is no second row: bob's stays current

    // The space is in front and in the first box this time; trimming applies to both boxes and
    // both ends.
    EXPECT_EQ(change.confirm(QStringLiteral(" mine"), QStringLiteral("mine")),
              PasswordChangeOutcome::Changed);

    EXPECT_TRUE(verifyPassword(storedPassword(QStringLiteral("bob")).toString(), QStringLiteral("mine")));
    EXPECT_EQ(storedPassword(QStringLiteral("admin")), adminBefore);
}

struct MismatchCase {
    const char *name;
    Prompter::Answer answer;
    PasswordChangeOutcome outcome;
};

// Reuses the accounts and members of PasswordChangeTest, so SetUp has already stored both users
// when the parameterised test starts.
class PasswordMismatchTest : public PasswordChangeTest,
                             public ::testing::WithParamInterface<MismatchCase>
{
};

TEST_P(PasswordMismatchTest, asksAndWritesNothing)
{
    ASSERT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw")).matched());
    const QVariant before = storedPassword(QStringLiteral("bob"));
    // Must be set before confirm, which asks its question during the call.
    prompter.scriptAnswer(GetParam().answer);

    // The two texts differ only in letter case, which already counts as a mismatch.
    EXPECT_EQ(change.confirm(QStringLiteral("newpw"), QStringLiteral("Newpw")), GetParam().outcome);

    // Ends the test if nothing was asked, since first() must not be called on an empty list.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first().text, QStringLiteral("Password mismatch try again!"));
    EXPECT_EQ(prompter.messages().first().title, QStringLiteral("Password Mismatch"));
    EXPECT_EQ(storedPassword(QStringLiteral("bob")), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, PasswordMismatchTest,
                         ::testing::Values(MismatchCase{"yesTriesAgain", Prompter::Answer::Yes,
                                                        PasswordChangeOutcome::TryAgain},
                                           MismatchCase{"noGivesUp", Prompter::Answer::No,
                                                        PasswordChangeOutcome::Abandoned}),
                         [](const auto &info) { return std::string(info.param.name); });

// No answer is scripted here, as when nobody is there to respond. That has to end in giving up,
// because trying again could go on forever.
TEST_F(PasswordChangeTest, unattendedMismatchGivesUp)
{
    ASSERT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw")).matched());
    EXPECT_EQ(change.confirm(QStringLiteral("a"), QStringLiteral("b")),
              PasswordChangeOutcome::Abandoned);
}

TEST_F(PasswordChangeTest, rowChangedMeanwhileIsNotOverwritten)
{
    ASSERT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("bobpw")).matched());
    const QString elsewhere = hashPassword(QStringLiteral("set elsewhere"));
    // Writes past the view, which still holds the password it read at login. The confirmation must
    // notice the difference and leave the newer hash in place.
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE USERNAME = ?"),
                             {elsewhere, QStringLiteral("bob")}));

    EXPECT_EQ(change.confirm(QStringLiteral("newpw"), QStringLiteral("newpw")),
              PasswordChangeOutcome::NotWritten);
    EXPECT_FALSE(change.lastError().isEmpty());
    EXPECT_EQ(storedPassword(QStringLiteral("bob")).toString(), elsewhere);
}

TEST_F(PasswordChangeTest, nobodySelectedWritesNothing)
{
    ASSERT_FALSE(login.attempt(QStringLiteral("nobody"), QStringLiteral("x")).matched());
    // A failed login leaves no current row. Without this check the test could not tell a missing
    // selection from some other reason for NotWritten.
    ASSERT_EQ(view.currentRow(), -1);
    EXPECT_EQ(change.confirm(QStringLiteral("newpw"), QStringLiteral("newpw")),
              PasswordChangeOutcome::NotWritten);
}

TEST_F(PasswordChangeTest, nullPasswordCanBeSet)
{
    // In SQL a comparison with NULL is never true, so a check that the row is unchanged could
    // easily reject an account that has no password yet.
    storeUsers({{QStringLiteral("dora"), QString(), StoredUser::Form::Null}});
    ASSERT_TRUE(view.openEveryone());
    EXPECT_EQ(change.confirm(QStringLiteral("first"), QStringLiteral("first")),
              PasswordChangeOutcome::Changed);
    // Searches the rows held by the view, which must know the new hash without being loaded again;
    // the next line checks the table.
    EXPECT_TRUE(AdministratorPasswords::findMatch(view.rows(), QStringLiteral("dora"), QStringLiteral("first")));
    EXPECT_TRUE(verifyPassword(storedPassword(QStringLiteral("dora")).toString(), QStringLiteral("first")));
}

} // namespace
