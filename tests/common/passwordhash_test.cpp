/*
 * Checks that hashPassword and verifyPassword fit together and that verifyPassword also accepts
 * stored values that are plain text. isPasswordHash tells the two kinds apart and is checked for
 * both. The cost set through setPasswordHashCost applies to the hashes made after it, while older
 * ones keep verifying.
 */
#include "common/passwordhash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, HashVerifiesOnlyTheSamePassword)
{
    const QString stored = hashPassword(QStringLiteral("secret"));
    ASSERT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("secret")));
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("Secret")));
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("secret ")));
    EXPECT_FALSE(verifyPassword(stored, QString()));
}

TEST(PasswordHash, TheProgramsCostIsArgon2idInteractiveAndCheaperHashesStillVerify)
{
    // The cost is a setting outside this test, so it goes to Minimal right after the one hash that
    // needs Interactive, and stays there for later tests.
    setPasswordHashCost(PasswordHashCost::Interactive);
    const QString interactive = hashPassword(QStringLiteral("secret"));
    setPasswordHashCost(PasswordHashCost::Minimal);
    EXPECT_TRUE(interactive.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")))
        << interactive.toStdString();
    EXPECT_TRUE(verifyPassword(interactive, QStringLiteral("secret")));
    const QString minimal = hashPassword(QStringLiteral("secret"));
    // The first 30 characters of the interactive hash end at "p=1", just before the salt, so the
    // difference must come from the cost settings and not from the random salt.
    EXPECT_NE(minimal.left(30), interactive.left(30));
    EXPECT_TRUE(verifyPassword(minimal, QStringLiteral("secret")));
}

TEST(PasswordHash, SamePasswordGivesDifferentHashes)
{
    // A salt per hash: equal passwords must not show as equal rows.
    EXPECT_NE(hashPassword(QStringLiteral("same")), hashPassword(QStringLiteral("same")));
}

TEST(PasswordHash, QuotesAndNonAsciiCharactersSurvive)
{
    // ñ is one code point here; below it is n followed by a combining tilde, which looks the same
    // but encodes differently in UTF-8.
    const QString typed = QStringLiteral("it's \"q\" ñ 密码 ; --");
    const QString stored = hashPassword(typed);
    EXPECT_TRUE(verifyPassword(stored, typed));
    // The same letters in another Unicode form are other bytes, hence another password.
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("it's \"q\" n\u0303 密码 ; --")));
}

struct ClearTextCase
{
    const char *stored;
    const char *typed;
    bool accepted;
};

class ClearTextPassword : public ::testing::TestWithParam<ClearTextCase>
{
};

// A stored text that is no hash is compared as it stands, with case and length counting. An empty
// stored text matches only an empty input.
TEST_P(ClearTextPassword, ComparedExactly)
{
    const ClearTextCase c = GetParam();
    const QString stored = QString::fromUtf8(c.stored);
    EXPECT_FALSE(isPasswordHash(stored));
    EXPECT_EQ(verifyPassword(stored, QString::fromUtf8(c.typed)), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(OlderDatabases, ClearTextPassword,
                         ::testing::Values(ClearTextCase{"pass", "pass", true},
                                           ClearTextCase{"pass", "Pass", false},
                                           ClearTextCase{"pass", "pas", false},
                                           ClearTextCase{"", "", true},
                                           ClearTextCase{"", "x", false}));

TEST(PasswordHash, DamagedHashRefusesEverything)
{
    QString stored = hashPassword(QStringLiteral("secret"));
    // Cutting the end leaves the prefix intact, so the text still counts as a hash. It must then
    // not be compared as plain text, or typing the stored text itself would be accepted.
    stored.chop(4);
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("secret")));
    EXPECT_FALSE(verifyPassword(stored, stored));
}

} // namespace
