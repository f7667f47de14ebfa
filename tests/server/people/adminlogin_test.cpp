/*
 * Logs in at the console against a temporary USERS table and checks the outcome, the rights, the
 * rows the view shows, the log and the name kept in the session. LoginTest makes one attempt for
 * each row of a case table, while LoginSequenceTest covers what depends on earlier attempts or on
 * the state of the table. Both build on AdministratorsFixture, and a new one is made for every
 * test, so no rows, log entries or session carry over. storeUsers replaces the whole table and has
 * to run before the attempt.
 */
#include "administratorsfixture.h"

#include "server/core/db/sqlrunner.h"
#include "server/people/failurebudget.h"

#include <gtest/gtest.h>

using namespace kuv;
namespace {

struct LoginCase {
    const char *name;
    QList<StoredUser> users;
    QString typedName;
    QString typedPassword;
    LoginOutcome outcome;
    // Expected for refused attempts too, as the rank follows the typed name and not the outcome.
    AdminRank rank;
    // The names the view shows after the attempt, in its order.
    QStringList viewNames;
};

void PrintTo(const LoginCase &c, std::ostream *os)
{
    *os << c.name;
}

// These lists must stand above LOGIN_CASES, which copies them: objects in one file are initialized
// from top to bottom.
const QList<StoredUser> ADMIN_AND_BOB = {hashedUser(QStringLiteral("admin"), QStringLiteral("secret")),
                                         hashedUser(QStringLiteral("bob"), QStringLiteral("bobpw"))};
const QList<StoredUser> CAPITAL_ADMIN = {hashedUser(QStringLiteral("Admin"), QStringLiteral("pw")),
                                         hashedUser(QStringLiteral("bob"), QStringLiteral("bobpw"))};
const QStringList ADMIN_BOB = {QStringLiteral("admin"), QStringLiteral("bob")};
const QStringList CAPITAL_ADMIN_BOB = {QStringLiteral("Admin"), QStringLiteral("bob")};

// A typed "admin" or "Admin" gets the chief's rank and sees every row, even with a wrong password;
// another name sees at most its own row. That row is looked up by the trimmed typed name but
// compared with the stored one as it is, so " carl " lets carl log in and yet leaves his view
// empty.
const LoginCase LOGIN_CASES[] = {
    {"spacesAroundNameAndPasswordAreTrimmed", ADMIN_AND_BOB, QStringLiteral("  admin  "),
     QStringLiteral(" secret   "), LoginOutcome::Matched, AdminRank::Chief, ADMIN_BOB},
    {"storedSpacesAreTrimmedToo",
     {clearTextUser(QStringLiteral(" carl "), QStringLiteral(" carlpw "))}, QStringLiteral("carl"),
     QStringLiteral("carlpw"), LoginOutcome::Matched, AdminRank::Other, {}},
    {"capitalAdminLogsInAsCapitalAdminWithChiefRights", CAPITAL_ADMIN, QStringLiteral("Admin"),
     QStringLiteral("pw"), LoginOutcome::Matched, AdminRank::Chief, CAPITAL_ADMIN_BOB},
    {"capitalAdminRowRefusesLowerCaseName", CAPITAL_ADMIN, QStringLiteral("admin"),
     QStringLiteral("pw"), LoginOutcome::Refused, AdminRank::Chief, CAPITAL_ADMIN_BOB},
    {"wrongPasswordForAdmin", ADMIN_AND_BOB, QStringLiteral("admin"), QStringLiteral("wrong"),
     LoginOutcome::Refused, AdminRank::Chief, ADMIN_BOB},
    {"passwordLetterCaseCounts", ADMIN_AND_BOB, QStringLiteral("bob"), QStringLiteral("BOBPW"),
     LoginOutcome::Refused, AdminRank::Other, {QStringLiteral("bob")}},
    {"otherAdministratorSeesOnlyOwnRow", ADMIN_AND_BOB, QStringLiteral(" bob "),
     QStringLiteral("bobpw"), LoginOutcome::Matched, AdminRank::Other, {QStringLiteral("bob")}},
    {"quoteInNameLogsIn",
     {hashedUser(QStringLiteral("o'brien"), QStringLiteral("pw")),
      hashedUser(QStringLiteral("admin"), QStringLiteral("secret"))},
     QStringLiteral("o'brien"), QStringLiteral("pw"), LoginOutcome::Matched, AdminRank::Other,
     {QStringLiteral("o'brien")}},
    {"quoteInNameSelectsNothingElse", ADMIN_AND_BOB, QStringLiteral("x' OR '1'='1"),
     QStringLiteral("x' OR '1'='1"), LoginOutcome::Refused, AdminRank::Other, {}},
    {"nullPasswordNeverMatches",
     {{QStringLiteral("dora"), QString(), StoredUser::Form::Null}}, QStringLiteral("dora"),
     QString(), LoginOutcome::Refused, AdminRank::Other, {QStringLiteral("dora")}},
    {"emptyUsersRefuses", {}, QStringLiteral("admin"), QStringLiteral("secret"),
     LoginOutcome::Refused, AdminRank::Chief, {}},
};

class LoginTest : public ::testing::TestWithParam<LoginCase>, public AdministratorsFixture
{
};

TEST_P(LoginTest, matchesRightsViewAndLog)
{
    const LoginCase &c = GetParam();
    storeUsers(c.users);
    const int usersBefore = userCount();

    const LoginResult result = login.attempt(c.typedName, c.typedPassword);

    EXPECT_EQ(result.outcome, c.outcome);
    // The typed name comes back with its spaces: "  admin  " matches the row admin but is
    // reported, logged and kept in the session untrimmed.
    EXPECT_EQ(result.userName, c.typedName);
    EXPECT_EQ(result.rights.rank(), c.rank);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(viewNames(), c.viewNames);
    // The first row is selected when there is one; -1 stands for an empty view.
    EXPECT_EQ(view.currentRow(), c.viewNames.isEmpty() ? -1 : 0);
    EXPECT_EQ(lastLogMessage(), (c.outcome == LoginOutcome::Matched ? QStringLiteral("Login -> ")
                                                                      : QStringLiteral("Login failed -> "))
                                    + c.typedName);
    EXPECT_EQ(log.entries().size(), 1);
    // SYSTEM is the name a session holds before anyone has logged in, and a refused attempt must
    // leave it there.
    EXPECT_EQ(session.userName,
              c.outcome == LoginOutcome::Matched ? c.typedName : QStringLiteral("SYSTEM"));
    EXPECT_EQ(userCount(), usersBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginTest, ::testing::ValuesIn(LOGIN_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

class LoginSequenceTest : public ::testing::Test, public AdministratorsFixture
{
};

// The first successful login replaces a clear text password with a hash. Stored "  plain  " and
// typed "plain " are both trimmed to "plain", and that is what gets hashed, so later logins that
// trim the typed text still match.
TEST_F(LoginSequenceTest, clearTextPasswordIsRewrittenAsHashOfTrimmedText)
{
    storeUsers({clearTextUser(QStringLiteral("bob"), QStringLiteral("  plain  ")),
                clearTextUser(QStringLiteral("eve"), QStringLiteral("evepw"))});

    EXPECT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("plain ")).matched());

    const QString stored = storedPassword(QStringLiteral("bob")).toString();
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("plain")));
    // Only the row that logged in is converted; eve's stays clear text until she logs in herself.
    EXPECT_EQ(storedPassword(QStringLiteral("eve")).toString(), QStringLiteral("evepw"));

    EXPECT_TRUE(login.attempt(QStringLiteral("bob"), QStringLiteral("plain")).matched());
    EXPECT_FALSE(login.attempt(QStringLiteral("bob"), QStringLiteral("  plain  x")).matched());
    // Neither a later match nor a failure writes the row again once it holds a hash.
    EXPECT_EQ(storedPassword(QStringLiteral("bob")).toString(), stored);
}

TEST_F(LoginSequenceTest, failedClearTextLoginLeavesPasswordAsItWas)
{
    storeUsers({clearTextUser(QStringLiteral("bob"), QStringLiteral("plain"))});
    EXPECT_FALSE(login.attempt(QStringLiteral("bob"), QStringLiteral("Plain")).matched());
    EXPECT_EQ(storedPassword(QStringLiteral("bob")).toString(), QStringLiteral("plain"));
}

TEST_F(LoginSequenceTest, failedAttemptKeepsWhoIsLoggedIn)
{
    storeUsers({hashedUser(QStringLiteral("bob"), QStringLiteral("bobpw")),
                hashedUser(QStringLiteral("admin"), QStringLiteral("secret"))});
    ASSERT_TRUE(login.attempt(QStringLiteral("bob "), QStringLiteral("bobpw")).matched());
    EXPECT_EQ(session.userName, QStringLiteral("bob "));

    const LoginResult failed = login.attempt(QStringLiteral("admin"), QStringLiteral("nope"));
    EXPECT_FALSE(failed.matched());
    // Rights describe the typed name even after a refusal, so a caller has to check matched()
    // before acting on them.
    EXPECT_TRUE(failed.rights.isChief());
    EXPECT_EQ(session.userName, QStringLiteral("bob "));
    // One entry for each attempt, newest first, which is why lastLogMessage() finds the failure.
    EXPECT_EQ(log.entries().size(), 2);
    EXPECT_EQ(lastLogMessage(), QStringLiteral("Login failed -> admin"));
}

// The console's wrong passwords count in the café's one budget: past it, a refusal is held,
// and the failures other doors counted for the name count here too.
TEST_F(LoginSequenceTest, wrongPasswordsCountInTheSharedFailureBudget)
{
    storeUsers({hashedUser(QStringLiteral("admin"), QStringLiteral("secret"))});
    FailureBudget budget(clock);
    login.setFailureBudget(&budget);
    // Four failures counted at another address under "ADMIN". The console's first wrong password
    // is the fifth and is not held; the second is the sixth and gets FIRST_HOLD_MS. Spaces and
    // letter case do not matter to the count, as " admin" and "Admin" add to the same name.
    for (int i = 0; i < 4; ++i)
        budget.fail(FailureBudget::keysFor(QStringLiteral("10.0.0.9"), QStringLiteral("ADMIN")));
    EXPECT_EQ(login.attempt(QStringLiteral(" admin"), QStringLiteral("nope")).holdMs, 0);
    EXPECT_EQ(login.attempt(QStringLiteral("Admin"), QStringLiteral("nope")).holdMs, FailureBudget::FIRST_HOLD_MS);
    // The right password is not held, even straight after a held refusal.
    EXPECT_EQ(login.attempt(QStringLiteral("admin"), QStringLiteral("secret")).holdMs, 0);
}

TEST_F(LoginSequenceTest, unreadableUsersRefusesWithoutFailing)
{
    // Dropping the table makes the read itself fail. The attempt is refused and logged like a
    // wrong password, and only the filled error text tells the two apart.
    ASSERT_TRUE(runStatement(cafe.db(), QStringLiteral("DROP TABLE USERS")));

    const LoginResult result = login.attempt(QStringLiteral("admin"), QStringLiteral("x"));

    EXPECT_FALSE(result.matched());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(lastLogMessage(), QStringLiteral("Login failed -> admin"));
    EXPECT_EQ(session.userName, QStringLiteral("SYSTEM"));
}

// Does not call storeUsers, which would delete the admin row the temporary café starts with.
TEST_F(LoginSequenceTest, newCafeAdminLogsInWithItsPassword)
{
    EXPECT_TRUE(login.attempt(QStringLiteral("admin"), TempCafe::ADMIN_PASSWORD).matched());
}

} // namespace
