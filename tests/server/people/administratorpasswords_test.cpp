// The administrators' password checker: which row a typed name and password match, which
// rows still hold clear text, and a new hash written only over what was read.

#include "server/people/administratorpasswords.h"
#include "administratorsfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

TEST(AdministratorPasswords, FindsTheFirstRowTheTypedNameAndPasswordMatch)
{
    AdministratorsFixture f;
    // One row for each form a password can have: hashed, clear text and Null. The row numbers
    // expected below are positions in the list as read: admin 0, maria 1, nopass 2, zoe 3.
    f.storeUsers({hashedUser(u"admin"_s, u"chief"_s), clearTextUser(u"maria"_s, u"old"_s),
                  {u"nopass"_s, QString(), StoredUser::Form::Null}, hashedUser(u"zoe"_s, u"new"_s)});
    const Result<QList<AdministratorRow>> rows = AdministratorPasswords::readEveryone(f.cafe.db());
    ASSERT_TRUE(rows) << rows.error().toStdString();
    ASSERT_EQ(rows->size(), 4);

    const struct {
        const char *name;
        const char *password;
        // Position in the rows read, or nullopt when no row may match.
        std::optional<int> row;
    } cases[] = {
        {"admin", "chief", 0},
        {" admin ", " chief ", 0},   // both compared trimmed
        {"Admin", "chief", std::nullopt}, // names keep their letter case
        {"admin", "Chief", std::nullopt},
        {"maria", "old", 1},         // clear text from an older release
        {"zoe", "new", 3},
        {"zoe", "old", std::nullopt},
        {"nopass", "", std::nullopt}, // a row without a password never matches
        {"nobody", "chief", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        EXPECT_EQ(AdministratorPasswords::findMatch(*rows, QString::fromLatin1(c.name),
                                                    QString::fromLatin1(c.password)),
                  c.row);
    }
    // In step with the rows read: only maria's counts as clear text. A Null password does not,
    // though it is no hash either.
    const QList<bool> clearText = {false, true, false, false};
    for (int i = 0; i < rows->size(); ++i)
        EXPECT_EQ(AdministratorPasswords::holdsClearText(rows->at(i)), clearText.at(i)) << i;
}

// "Maria" is stored beside "maria" so that a lookup ignoring letter case would bring two rows or
// the wrong one.
TEST(AdministratorPasswords, OwnRowIsOnlyTheExactName)
{
    AdministratorsFixture f;
    f.storeUsers({hashedUser(u"admin"_s, u"a"_s), hashedUser(u"maria"_s, u"b"_s),
                  hashedUser(u"Maria"_s, u"c"_s)});
    const Result<QList<AdministratorRow>> rows = AdministratorPasswords::readOwnRow(f.cafe.db(), u"maria"_s);
    ASSERT_TRUE(rows) << rows.error().toStdString();
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().userName, u"maria"_s);
}

// writeHash gets the row as it was read and writes only while the table still holds that password,
// so someone else's change in between is not overwritten.
TEST(AdministratorPasswords, AHashIsWrittenOnlyOverWhatWasRead)
{
    AdministratorsFixture f;
    f.storeUsers({clearTextUser(u"maria"_s, u"old"_s), {u"dora"_s, QString(), StoredUser::Form::Null}});
    // A failed read gives an empty list, which the size check below reports.
    const QList<AdministratorRow> read = AdministratorPasswords::readEveryone(f.cafe.db()).valueOr({});
    ASSERT_EQ(read.size(), 2);
    // dora comes first although stored second: the rows come back in name order.
    const AdministratorRow dora = read.at(0);
    const AdministratorRow maria = read.at(1);
    const QString hash = hashPassword(u"new"_s);

    const Result<void> changed = AdministratorPasswords::writeHash(f.cafe.db(), maria, hash);
    ASSERT_TRUE(changed) << changed.error().toStdString();
    EXPECT_EQ(f.storedPassword(u"maria"_s).toString(), hash);
    // A Null that was read must match a Null still stored. In SQL a plain = is not true for two
    // Nulls, so this case needs its own check.
    ASSERT_TRUE(AdministratorPasswords::writeHash(f.cafe.db(), dora, hash));
    EXPECT_EQ(f.storedPassword(u"dora"_s).toString(), hash);

    // Each case can fail for one reason only. maria still carries the clear text read before the
    // first write, so she is out of date; the second row holds the current hash, which leaves the
    // empty new hash as the cause; the third names nobody in the table.
    const struct {
        const char *name;
        AdministratorRow was;
        QString hash;
        const char *error;
    } refused[] = {
        {"changed meanwhile", maria, hashPassword(u"other"_s),
         "the administrator was changed or removed meanwhile"},
        {"no hash", AdministratorRow{u"maria"_s, hash}, QString(), "the password could not be hashed"},
        {"removed", AdministratorRow{u"nobody"_s, hash}, hash,
         "the administrator was changed or removed meanwhile"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Result<void> written = AdministratorPasswords::writeHash(f.cafe.db(), c.was, c.hash);
        EXPECT_FALSE(written);
        EXPECT_EQ(written.error(), QString::fromLatin1(c.error));
    }
    // After the three refusals the first written hash is still in place.
    EXPECT_EQ(f.storedPassword(u"maria"_s).toString(), hash);
}
