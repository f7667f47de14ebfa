// An operation's outcome: its value, or the message saying why there is none.

#include "common/result.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows both ways to return: a plain value and a Failure each convert to the Result. Negative odd
// numbers fail too, since their remainder is -1 and the test is for anything other than 0.
Result<int> halfOf(int number)
{
    if (number % 2 != 0)
        return Failure{QStringLiteral("%1 is odd").arg(number)};
    return number / 2;
}

// Passes a failure from one result type to another. failureOf() carries the message over from
// Result<int> to Result<void>, and an empty pair of braces means success.
Result<void> checkEven(int number)
{
    const Result<int> half = halfOf(number);
    if (!half)
        return failureOf(half);
    return {};
}

} // namespace

TEST(Result, HoldsEitherTheValueOrTheMessage)
{
    const struct {
        int number;
        bool ok;
        // For a failed case this is the fallback given to valueOr(), so 7 expects -1. The case 0
        // shows that a value of zero is still a success.
        int value;
        const char *error;
    } cases[] = {
        {8, true, 4, ""},
        {0, true, 0, ""},
        {7, false, -1, "7 is odd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const Result<int> half = halfOf(c.number);
        EXPECT_EQ(half.ok(), c.ok);
        EXPECT_EQ(bool(half), c.ok);
        EXPECT_EQ(half.error(), QString::fromLatin1(c.error));
        EXPECT_EQ(half.valueOr(-1), c.value);
        // Reading the value is meaningful only after success.
        if (half)
            EXPECT_EQ(*half, c.value);

        const Result<void> even = checkEven(c.number);
        EXPECT_EQ(even.ok(), c.ok);
        EXPECT_EQ(even.error(), QString::fromLatin1(c.error));
    }
}

TEST(Result, GivesAccessToTheValueInPlace)
{
    // The arrow reaches the stored list itself. If it gave a copy, the appended name would be lost
    // and the size would stay 1.
    Result<QStringList> names = QStringList{QStringLiteral("PC1")};
    names->append(QStringLiteral("PC2"));
    EXPECT_EQ(names->size(), 2);
    EXPECT_EQ(names.value().last(), QStringLiteral("PC2"));
}

TEST(Result, MovesAValueThatCannotBeCopied)
{
    Result<std::unique_ptr<int>> made = std::make_unique<int>(5);
    ASSERT_TRUE(made);
    // value() must be called on an rvalue here, because a unique_ptr can be moved out but not
    // copied.
    const std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 5);
}

TEST(Result, FailureFactoryAndAnEmptyMessageStillFail)
{
    // Failure is a state of its own and is not inferred from the message, so an empty message must
    // not turn it into a success.
    const auto failed = Result<int>::failure(QString());
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().isEmpty());
    EXPECT_FALSE(Result<void>::failure(QStringLiteral("no")).ok());
}

TEST(Result, SucceededReportsTheMessageOnlyOnFailure)
{
    QString error = QStringLiteral("untouched");
    // On success the caller's string is left alone, which is why it starts with a text that would
    // reveal a write.
    EXPECT_TRUE(succeeded(halfOf(2), &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_FALSE(succeeded(halfOf(3), &error));
    EXPECT_EQ(error, QStringLiteral("3 is odd"));
    // The message pointer is optional, and the outcome is still reported without it.
    EXPECT_FALSE(succeeded(halfOf(3), nullptr));
}
