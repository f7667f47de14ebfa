// Members: FindMember over the member list, SQLFindMember on the account database, and New
// and Update of the "Account Records" panel's logic.

#include "membersfixture.h"

#include "common/passwordhash.h"
#include "server/people/memberlookup.h"
#include "server/people/membersview.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Form = StoredMember::Form;

// GoogleTest creates a new object for each test, so each one starts with its own temporary café
// database and no rows from another test.
class MembersTest : public ::testing::Test, public MembersFixture
{
};

struct FindCase {
    QString typed;
    bool found;
    QString memberFound; // USERNAME as stored
};

// The cases run in order on one list: a search that finds nobody must not stop the next one
// from finding a member.
TEST_F(MembersTest, FindMemberIgnoresLetterCaseAndSurroundingSpaces)
{
    // The rows must be stored before reload(), since FindMember searches the list the view has
    // loaded. " Alice " is stored with its spaces to show that they are ignored on the stored side
    // too, while the name handed back stays as stored.
    storeMembers({{u" Alice "_s, u"a"_s}, {u"bob"_s, u"b"_s}, {u"O'Brien"_s, u"o"_s}});
    MembersView view(cafe.db());
    ASSERT_TRUE(view.reload());

    // "b" and "bo" are beginnings of "bob" and must not match: the whole name counts. Empty or
    // blank text finds nobody.
    const FindCase cases[] = {
        {u"alice"_s, true, u" Alice "_s},
        {u"carol"_s, false, {}},
        {u"  BOB "_s, true, u"bob"_s},
        {u"b"_s, false, {}},
        {u"bo"_s, false, {}},
        {u"bob"_s, true, u"bob"_s},
        {u"o'brien"_s, true, u"O'Brien"_s},
        {QString(), false, {}},
        {u"   "_s, false, {}},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(view.FindMember(c.typed), c.found);
        if (c.found) {
            ASSERT_NE(view.current(), nullptr);
            EXPECT_EQ(view.current()->userName, c.memberFound);
        } else {
            // A miss has to clear the current member, otherwise "carol" would leave Alice from the
            // case before as the one to act on.
            EXPECT_EQ(view.current(), nullptr);
        }
    }
}

// Stores nothing and relies on a new café having no members; the row count confirms that before
// the search.
TEST_F(MembersTest, FindMemberInAnEmptyListFindsNobody)
{
    MembersView view(cafe.db());
    ASSERT_TRUE(view.reload());
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_FALSE(view.FindMember(u"alice"_s));
}

// The name only goes into SCOPED_TRACE, so unlike the name of a parameterised test it may contain
// spaces and punctuation.
struct LookupCase {
    const char *name;
    QString userName;
    QString password;
    bool found;
    double timeLeft;
};

TEST_F(MembersTest, SqlFindMemberMatchesNameAndPasswordThroughBoundValues)
{
    storeMembers({{u"alice"_s, u"secret"_s, Form::Hashed, 120.0, 300.0},
                  {u"O'Brien"_s, u"it's"_s, Form::Hashed, 45.0, 60.0},
                  {u"nopass"_s, QString(), Form::Null, 5.0, 10.0}});
    // A typed password is trimmed, and if nothing remains the name alone decides. Otherwise it
    // must match exactly: "Secret" fails against "secret". The quoted conditions would change the
    // statement if they were pasted into the SQL; as bound values they are merely names and
    // passwords that nobody has. The last case reads the hash from the table, so the members must
    // already be stored at this point.
    const LookupCase cases[] = {
        {"name and password", u"alice"_s, u"secret"_s, true, 120},
        {"password with spaces around", u"alice"_s, u" secret "_s, true, 120},
        {"wrong password", u"alice"_s, u"Secret"_s, false, 0},
        {"no password: by name alone", u"alice"_s, QString(), true, 120},
        {"all-space password: by name alone", u"alice"_s, u"   "_s, true, 120},
        {"the database compares letter case", u"ALICE"_s, u"secret"_s, false, 0},
        {"quotes in name and password", u"O'Brien"_s, u"it's"_s, true, 45},
        {"quote in name, by name alone", u"O'Brien"_s, QString(), true, 45},
        {"quoted condition as a name", u"x' OR '1'='1"_s, QString(), false, 0},
        {"quoted condition as a password", u"alice"_s, u"' OR ''='"_s, false, 0},
        {"no member of that name", u"carol"_s, QString(), false, 0},
        {"member without a password, a password typed", u"nopass"_s, u"x"_s, false, 0},
        {"member without a password, by name alone", u"nopass"_s, QString(), true, 5},
        {"the stored hash typed as the password", u"alice"_s,
         tableRow(u"alice"_s).password.toString(), false, 0},
    };
    // One lookup serves all cases, so a miss must also clear what the previous hit left: after
    // alice's 120 minutes the wrong password has to give 0 and no member.
    MemberLookup lookup(cafe.db());
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(lookup.SQLFindMember(c.userName, c.password, &error), c.found);
        // Finding nobody is a normal answer and not an error; the text is kept for a database that
        // fails.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(lookup.found().has_value(), c.found);
        EXPECT_EQ(lookup.timeLeft(), c.timeLeft);
    }
}

TEST_F(MembersTest, ClearTextPasswordIsAcceptedOnceAndRewrittenAsAHash)
{
    storeMembers({{u"bob"_s, u"pw1"_s, Form::ClearText, 30.0, 60.0}});
    MemberLookup lookup(cafe.db());

    ASSERT_TRUE(lookup.SQLFindMember(u"bob"_s, u"pw1"_s));
    // Read from the table itself, because what the lookup holds in memory would not prove that the
    // hash was written.
    const QVariant stored = tableRow(u"bob"_s).password;
    EXPECT_TRUE(isPasswordHash(stored.toString()));
    EXPECT_TRUE(verifyPassword(stored.toString(), u"pw1"_s));
    // The member held by the lookup has to follow the rewrite, or it would still carry the clear
    // text.
    EXPECT_EQ(lookup.found()->password, stored);

    // The clear text itself no longer stands in the table: the hash answers from now on.
    EXPECT_TRUE(lookup.SQLFindMember(u"bob"_s, u"pw1"_s));
    EXPECT_FALSE(lookup.SQLFindMember(u"bob"_s, u"pw2"_s));
    // Once the row holds a hash, neither a right nor a wrong password may change it again.
    EXPECT_EQ(tableRow(u"bob"_s).password, stored);
}

// Nothing was compared in a search by name, so there is no confirmed password to hash and the row
// must stay as it is.
TEST_F(MembersTest, LookupByNameAloneLeavesAClearTextPasswordAlone)
{
    storeMembers({{u"bob"_s, u"pw1"_s, Form::ClearText, 30.0, 60.0}});
    MemberLookup lookup(cafe.db());
    ASSERT_TRUE(lookup.SQLFindMember(u"bob"_s));
    EXPECT_EQ(tableRow(u"bob"_s).password.toString(), u"pw1"_s);
}

TEST_F(MembersTest, TimeLeftIsWrittenToTheRowFoundOnly)
{
    // The two names differ only in letter case, so an update that ignored case would change both
    // rows. Only bob goes from 120 to 75, and Bob keeps 100.
    storeMembers({{u"Bob"_s, u"pw"_s, Form::Hashed, 100.0, 300.0},
                  {u"bob"_s, u"pw"_s, Form::Hashed, 120.0, 300.0}});
    MemberLookup lookup(cafe.db());
    ASSERT_TRUE(lookup.SQLFindMember(u"bob"_s, u"pw"_s));

    QString error;
    ASSERT_TRUE(lookup.setTimeLeft(75, &error)) << error.toStdString();
    EXPECT_EQ(tableRow(u"bob"_s).timeLeft.toDouble(), 75.0);
    EXPECT_EQ(tableRow(u"Bob"_s).timeLeft.toDouble(), 100.0);
    // The lookup's own value moves along with the row, so a caller needs no second search to see
    // it.
    EXPECT_EQ(lookup.timeLeft(), 75.0);
}

TEST_F(MembersTest, TimeLeftIsNotWrittenOverAChangeMadeMeanwhile)
{
    storeMembers({{u"bob"_s, u"pw"_s, Form::Hashed, 120.0, 300.0}});
    MemberLookup lookup(cafe.db());
    ASSERT_TRUE(lookup.SQLFindMember(u"bob"_s));
    // Changes the row behind the lookup's back: it read 120 and the table now holds 500. Writing
    // 75 on the basis of the old value would lose that change, so setTimeLeft must refuse and give
    // an error.
    ASSERT_TRUE(runStatement(cafe.db(), u"UPDATE MEMBERS SET TIMELEFT = 500"_s));

    QString error;
    EXPECT_FALSE(lookup.setTimeLeft(75, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tableRow(u"bob"_s).timeLeft.toDouble(), 500.0);
}

// One step of the panel's logic and what MEMBERS holds afterwards.
struct EditStep {
    enum class Button { New, Update };
    const char *name;
    Button button;
    MemberEntry entry;
    // Written means the row was saved, Refused that a number box could not be read, and
    // NothingDone that there was no name, no such member or already one of that name.
    MemberSave outcome;
    // The row the step is about, as it must stand afterwards; the password as one that
    // verifies against the stored hash.
    QString rowName;
    QString passwordThatVerifies;
    double timeLeft;
    double initialTime;
    // Expected both in the view's list and in the table, so the two cannot drift apart unnoticed.
    int rowCount;
};

TEST_F(MembersTest, NewAndUpdateWriteHashedPasswordsAndRefuseTextThatIsNotANumber)
{
    storeMembers({{u"alice"_s, u"secret"_s, Form::Hashed, 120.0, 300.0}});
    using B = EditStep::Button;
    // The steps build on each other and cannot be reordered. Carol is added with 120 minutes,
    // survives three attempts that write nothing, then goes to 75 and later gets a new password.
    // Dave is first refused because of "one hour", so that step checks carol's row; with empty
    // boxes he is added with 0 and 0, and the count rises from 2 to 3. "12.5 min" and "1,000" are
    // refused, while " 12.5 " is read as 12.5.
    const EditStep steps[] = {
        {"new member, name trimmed", B::New, {u"  carol  "_s, u"pw"_s, u"120"_s, u"300"_s},
         MemberSave::Written, u"carol"_s, u"pw"_s, 120, 300, 2},
        {"new for an existing member", B::New, {u"CAROL"_s, u"other"_s, u"1"_s, u"1"_s},
         MemberSave::NothingDone, u"carol"_s, u"pw"_s, 120, 300, 2},
        {"new without a name", B::New, {u"   "_s, u"pw"_s, u"1"_s, u"1"_s},
         MemberSave::NothingDone, u"carol"_s, u"pw"_s, 120, 300, 2},
        {"a box that is not a number refuses the new member", B::New,
         {u"dave"_s, u"d"_s, u"one hour"_s, QString()}, MemberSave::Refused, u"carol"_s, u"pw"_s,
         120, 300, 2},
        {"empty boxes count as 0", B::New, {u"dave"_s, u"d"_s, QString(), u" "_s},
         MemberSave::Written, u"dave"_s, u"d"_s, 0, 0, 3},
        {"empty password box keeps the password", B::Update, {u"Carol "_s, QString(), u"75"_s, u"300"_s},
         MemberSave::Written, u"carol"_s, u"pw"_s, 75, 300, 3},
        {"a box that is not a number refuses the update", B::Update,
         {u"dave"_s, u"new"_s, u"12.5 min"_s, u"1,000"_s}, MemberSave::Refused, u"dave"_s, u"d"_s,
         0, 0, 3},
        {"numbers with blanks around them", B::Update, {u"dave"_s, u"  "_s, u" 12.5 "_s, u"1000"_s},
         MemberSave::Written, u"dave"_s, u"d"_s, 12.5, 1000, 3},
        {"new password", B::Update, {u"carol"_s, u"newpw"_s, u"75"_s, u"300"_s},
         MemberSave::Written, u"carol"_s, u"newpw"_s, 75, 300, 3},
        {"update for nobody", B::Update, {u"nobody"_s, u"x"_s, u"1"_s, u"1"_s},
         MemberSave::NothingDone, u"alice"_s, u"secret"_s, 120, 300, 3},
    };
    MembersView view(cafe.db());
    ASSERT_TRUE(view.reload());
    for (const EditStep &step : steps) {
        SCOPED_TRACE(step.name);
        QString error;
        const MemberSave outcome = step.button == B::New ? view.addMember(step.entry, &error)
                                                         : view.updateMember(step.entry, &error);
        EXPECT_EQ(outcome, step.outcome) << error.toStdString();
        EXPECT_EQ(view.rowCount(), step.rowCount);
        const QList<MemberInTable> rows = tableRows();
        EXPECT_EQ(rows.size(), step.rowCount);
        // Looks the row up by its exact name, so a new member stored as "  carol  " would be
        // reported as missing.
        const MemberInTable row = tableRow(step.rowName);
        EXPECT_TRUE(isPasswordHash(row.password.toString()));
        EXPECT_TRUE(verifyPassword(row.password.toString(), step.passwordThatVerifies));
        EXPECT_EQ(row.timeLeft.toDouble(), step.timeLeft);
        EXPECT_EQ(row.initialTime.toDouble(), step.initialTime);
        // After a successful save the view must stand on the member just written, even if another
        // one was current before.
        if (step.outcome == MemberSave::Written) {
            ASSERT_NE(view.current(), nullptr);
            EXPECT_EQ(view.current()->userName, step.rowName);
        }
    }
}

// Form::ClearText makes the difference visible: hashing the old password again would still verify,
// but it would not be the exact stored text.
TEST_F(MembersTest, UpdateKeepsTheExactStoredPasswordWhenTheBoxIsEmpty)
{
    storeMembers({{u"bob"_s, u"pw1"_s, Form::ClearText, 30.0, 60.0}});
    MembersView view(cafe.db());
    ASSERT_TRUE(view.reload());
    ASSERT_EQ(view.updateMember({u"bob"_s, QString(), u"90"_s, u"60"_s}), MemberSave::Written);
    EXPECT_EQ(tableRow(u"bob"_s).password.toString(), u"pw1"_s);
    EXPECT_EQ(tableRow(u"bob"_s).timeLeft.toDouble(), 90.0);
}

TEST_F(MembersTest, UpdateDoesNotOverwriteAMemberChangedMeanwhile)
{
    storeMembers({{u"bob"_s, u"pw"_s, Form::Hashed, 30.0, 60.0}});
    MembersView view(cafe.db());
    ASSERT_TRUE(view.reload());
    // The member logs out at a station meanwhile: the usage record deducts his minutes.
    ASSERT_TRUE(runStatement(cafe.db(), u"UPDATE MEMBERS SET TIMELEFT = 10"_s));

    QString error;
    // The view loaded 30 minutes and the table now holds 10, so writing 90 would wipe out the
    // deduction. Failed, unlike NothingDone, comes with an error text.
    EXPECT_EQ(view.updateMember({u"bob"_s, QString(), u"90"_s, u"60"_s}, &error), MemberSave::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tableRow(u"bob"_s).timeLeft.toDouble(), 10.0);
}

// Dropping the table makes the queries themselves fail. Both classes must report that, so that a
// broken database is not mistaken for one without members.
TEST_F(MembersTest, AnUnreadableMembersTableIsReported)
{
    ASSERT_TRUE(runStatement(cafe.db(), u"DROP TABLE MEMBERS"_s));
    MembersView view(cafe.db());
    QString error;
    EXPECT_FALSE(view.reload(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(view.rowCount(), 0);
    MemberLookup lookup(cafe.db());
    // Still holds the view's message, which would satisfy the check below even if the lookup
    // reported nothing.
    error.clear();
    EXPECT_FALSE(lookup.SQLFindMember(u"bob"_s, u"pw"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
