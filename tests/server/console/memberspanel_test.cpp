// The "Account Records" panel: the member box, the New and Update buttons, and a stored
// password that never shows.

#include "server/people/membersfixture.h"

#include "common/passwordhash.h"
#include "server/people/membersview.h"
#include "server/console/memberspanel.h"
#include "support/manualclock.h"
#include "server/core/activitylog.h"
#include "support/recordingprompter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Form = StoredMember::Form;

// Shows a real panel over a member table seeded with alice and bob, and drives it through its
// widgets. Members are built in declaration order and destroyed in reverse, so clock must precede
// log, and panel, declared last, goes before the view and the prompter it was given.
class MembersPanelTest : public ::testing::Test, public MembersFixture
{
protected:
    void SetUp() override
    {
        // The two rows differ where the tests need it: alice has a hashed password and an initial
        // time of 300, bob a clear-text password and an initial time of 0. They are stored before
        // the panel is built, so its list holds both without a reload.
        storeMembers({{u"alice"_s, u"secret"_s, Form::Hashed, 120.0, 300.0},
                      {u"bob"_s, u"bob-clear-pw"_s, Form::ClearText, 12.5, 0.0}});
        view.setLog(&log);
        panel = std::make_unique<MembersPanel>(view, prompter);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QComboBox *memberBox() { return panel->findChild<QComboBox *>(u"DataComboMember"_s); }
    QLineEdit *box(const QString &name) { return panel->findChild<QLineEdit *>(name); }
    QLineEdit *password() { return box(u"txtMemberPassword"_s); }
    QLineEdit *timeLeft() { return box(u"txtMemberTimeLeft"_s); }
    QLineEdit *initialTime() { return box(u"txtMemberInitialTime"_s); }
    QPushButton *newButton() { return panel->findChild<QPushButton *>(u"cmdNewMember"_s); }
    QPushButton *updateButton() { return panel->findChild<QPushButton *>(u"cmdUpdateMember"_s); }

    // Types the name key by key, so the panel sees each partial text on the way: "bobby" passes
    // through "bob". The old text is cleared first, since the keys would otherwise add to it.
    void typeName(const QString &name)
    {
        memberBox()->lineEdit()->clear();
        QTest::keyClicks(memberBox()->lineEdit(), name);
    }

    // Call this after typeName() when the values are meant for Update: reaching a stored name
    // loads that member's minutes over whatever the boxes held.
    void fill(const QString &pw, const QString &minutesLeft, const QString &initial)
    {
        password()->setText(pw);
        timeLeft()->setText(minutesLeft);
        initialTime()->setText(initial);
    }

    // Every text the panel shows, its member list included.
    QStringList shownTexts()
    {
        // The search is recursive, so the member box's own line edit is included. text() returns
        // the real content of the password box, not the dots drawn for it, so a stored password
        // loaded there would be found.
        QStringList texts;
        for (const QLineEdit *edit : panel->findChildren<QLineEdit *>())
            texts.append(edit->text());
        for (const QLabel *label : panel->findChildren<QLabel *>())
            texts.append(label->text());
        for (int row = 0; row < memberBox()->count(); ++row)
            texts.append(memberBox()->itemText(row));
        return texts;
    }

    RecordingPrompter prompter;
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(18, 0))};
    ActivityLog log{clock};
    MembersView view{cafe.db()};
    std::unique_ptr<MembersPanel> panel;
};

TEST_F(MembersPanelTest, ShowsItsControlsUnderItsCaptions)
{
    EXPECT_EQ(panel->objectName(), u"fraAccountRecords"_s);
    EXPECT_EQ(panel->title(), u"Account Records"_s);
    QStringList labels;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        labels.append(label->text());
    for (const QString &caption : {u"KUV Prepaid System"_s, u"Username :"_s, u"Password :"_s,
                                   u"Timeleft :"_s, u"Initial Time :"_s})
        EXPECT_TRUE(labels.contains(caption)) << caption.toStdString();
    EXPECT_EQ(newButton()->text(), u"&New"_s);
    EXPECT_EQ(updateButton()->text(), u"&Update"_s);
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(memberBox()->count(), 2);
    EXPECT_EQ(memberBox()->itemText(0), u"alice"_s);
}

struct TypingCase {
    QString typed;
    bool newEnabled;
    bool updateEnabled;
    QString timeLeftShown;
    QString initialTimeShown;
};

// Typed one after another into the member box.
TEST_F(MembersPanelTest, TypingANameChoosesBetweenNewAndUpdate)
{
    // 7 and 8 belong to no stored member, so finding them later proves that the boxes were left
    // alone.
    fill(u"typed-pw"_s, u"7"_s, u"8"_s);
    // The order matters, because the panel is not reset between rows. "carol" is unknown and keeps
    // 7 and 8; "ALICE " matches alice despite its case and trailing space and loads 120 and 300;
    // "bobby" is unknown and keeps the 12.5 and 0 that "bob" brought.
    const TypingCase cases[] = {
        {u"carol"_s, true, false, u"7"_s, u"8"_s},
        {u"ALICE "_s, false, true, u"120"_s, u"300"_s},
        // A blank name changes nothing.
        {u"  "_s, false, true, u"120"_s, u"300"_s},
        {u"bob"_s, false, true, u"12.5"_s, u"0"_s},
        {u"bobby"_s, true, false, u"12.5"_s, u"0"_s},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeName(c.typed);
        EXPECT_EQ(newButton()->isEnabled(), c.newEnabled);
        EXPECT_EQ(updateButton()->isEnabled(), c.updateEnabled);
        EXPECT_EQ(timeLeft()->text(), c.timeLeftShown);
        EXPECT_EQ(initialTime()->text(), c.initialTimeShown);
    }
}

TEST_F(MembersPanelTest, PickingAMemberNeverShowsTheStoredPassword)
{
    password()->setText(u"left-over"_s);
    memberBox()->setCurrentIndex(1); // bob, whose password is still clear text
    EXPECT_EQ(memberBox()->currentText(), u"bob"_s);
    EXPECT_TRUE(password()->text().isEmpty());
    EXPECT_EQ(timeLeft()->text(), u"12.5"_s);
    // Looks for bob's clear text and for "$argon2", the start of an encoded Argon2 hash, so
    // neither form of a stored password may appear in a box, a label or the list.
    for (const QString &text : shownTexts())
        EXPECT_FALSE(text.contains(u"bob-clear-pw"_s) || text.contains(u"$argon2"_s)) << text.toStdString();
}

TEST_F(MembersPanelTest, UpdateWithAnEmptyPasswordBoxKeepsThePassword)
{
    // Comparing the raw stored value is stricter than verifying the password: a new salted hash of
    // the same password would verify, yet differ here.
    const QVariant before = tableRow(u"alice"_s).password;
    typeName(u"alice"_s);
    fill(QString(), u"75"_s, u"300"_s);
    QTest::mouseClick(updateButton(), Qt::LeftButton);

    EXPECT_EQ(tableRow(u"alice"_s).password, before);
    EXPECT_EQ(tableRow(u"alice"_s).timeLeft.toDouble(), 75.0);
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().message, u"Member minutes -> alice: Timeleft 75, Initial Time 300"_s);
    EXPECT_FALSE(newButton()->isEnabled());
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_EQ(memberBox()->currentText(), u"alice"_s);
}

TEST_F(MembersPanelTest, UpdateWithAPasswordStoresItsHashAndEmptiesTheBox)
{
    typeName(u"bob"_s);
    fill(u"new-pw"_s, u"60"_s, u"60"_s);
    QTest::mouseClick(updateButton(), Qt::LeftButton);

    const QString stored = tableRow(u"bob"_s).password.toString();
    // The hash form alone would not tell which password was stored, and verifying alone would
    // leave the stored form unchecked, so both are tested.
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, u"new-pw"_s));
    EXPECT_TRUE(password()->text().isEmpty());
}

// "one hour" typed as a member's minutes is refused with a message; the stored minutes stay.
TEST_F(MembersPanelTest, MinutesThatAreNotANumberAreRefusedWithAMessage)
{
    typeName(u"alice"_s);
    // The text is typed by key, as an operator would enter it. The box has to accept letters,
    // because the message quotes them and they must still be there afterwards.
    timeLeft()->clear();
    QTest::keyClicks(timeLeft(), u"one hour"_s);
    QTest::mouseClick(updateButton(), Qt::LeftButton);

    EXPECT_EQ(tableRow(u"alice"_s).timeLeft.toDouble(), 120.0);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().at(0).text,
              u"\"one hour\" is not a number. Timeleft : takes the member's minutes as a "
              u"number, like 60."_s);
    EXPECT_EQ(timeLeft()->text(), u"one hour"_s);

    // Now New gets valid minutes left but a bad initial time. Still two rows means that no
    // half-filled member was added. Messages pile up in the prompter, so this one is at index 1.
    typeName(u"erin"_s);
    fill(u"pw"_s, u"60"_s, u"abc"_s);
    QTest::mouseClick(newButton(), Qt::LeftButton);
    EXPECT_EQ(tableRows().size(), 2);
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages().at(1).text.startsWith(u"\"abc\" is not a number. Initial Time :"_s));
}

TEST_F(MembersPanelTest, NewAddsTheMemberToTheTableAndTheList)
{
    typeName(u"carol"_s);
    // An empty time-left box is accepted and stored as 0, unlike text such as "one hour".
    fill(u"carol-pw"_s, QString(), u"90"_s);
    QTest::mouseClick(newButton(), Qt::LeftButton);

    const MemberInTable carol = tableRow(u"carol"_s);
    EXPECT_TRUE(verifyPassword(carol.password.toString(), u"carol-pw"_s));
    EXPECT_TRUE(isPasswordHash(carol.password.toString()));
    EXPECT_EQ(carol.timeLeft.toDouble(), 0.0);
    EXPECT_EQ(carol.initialTime.toDouble(), 90.0);
    EXPECT_EQ(memberBox()->count(), 3);
    EXPECT_EQ(memberBox()->currentText(), u"carol"_s);
    EXPECT_FALSE(newButton()->isEnabled());
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_TRUE(password()->text().isEmpty());
}

TEST_F(MembersPanelTest, OpeningTheListReadsTheMembersAgainAndKeepsTheTypedName)
{
    typeName(u"da"_s);
    // dave goes straight into the table, so the panel can learn of him only by reading again. "da"
    // is the start of his name, which shows that the reread does not complete the typed text; it
    // is still no member, so New stays enabled.
    ASSERT_TRUE(runStatement(cafe.db(), u"INSERT INTO MEMBERS (USERNAME, TIMELEFT, INITIALTIME) "
                                        "VALUES ('dave', 5, 5)"_s));
    memberBox()->showPopup();
    memberBox()->hidePopup();
    EXPECT_EQ(memberBox()->count(), 3);
    EXPECT_EQ(memberBox()->currentText(), u"da"_s);
    EXPECT_TRUE(newButton()->isEnabled());
}

TEST_F(MembersPanelTest, OnlyTheChiefAdministratorMayEditMembers)
{
    panel->applyRights(ConsoleRights(AdminRank::Other), InventoryUse::None);
    EXPECT_FALSE(panel->isEnabled());
    panel->applyRights(ConsoleRights(AdminRank::Chief), InventoryUse::None);
    EXPECT_TRUE(panel->isEnabled());
}

// A member with a time limit who ran past it sees the debt as owed minutes; a member in
// credit sees none.
TEST_F(MembersPanelTest, AMemberInDebtShowsTheMinutesOwed)
{
    storeMembers({{u"alice"_s, u"secret"_s, Form::Hashed, 120.0, 300.0},
                  {u"dan"_s, u"pw"_s, Form::Hashed, -12.0, 60.0},
                  {u"eve"_s, u"pw"_s, Form::Hashed, -5.0, 0.0}});
    panel->reloadMembers();
    QLabel *owed = panel->findChild<QLabel *>(u"lblOwedMinutes"_s);
    ASSERT_NE(owed, nullptr);
    // The order makes the label change each way: dan's -12 against an initial time of 60 shows 12,
    // and alice must clear it. dan comes back before "nobody" so that an unknown name, too, has a
    // text to clear.
    const std::pair<QString, QString> cases[] = {
        {u"dan"_s, u"Owed Minutes : 12"_s},
        {u"alice"_s, QString()},
        {u"eve"_s, QString()}, // no time limit: nothing is owed
        {u"dan"_s, u"Owed Minutes : 12"_s},
        {u"nobody"_s, QString()},
    };
    for (const auto &[name, shown] : cases) {
        SCOPED_TRACE(name.toStdString());
        typeName(name);
        EXPECT_EQ(owed->text(), shown);
    }

    // Storing 30 in place of -12 must clear the label through the update itself, with no name
    // typed again.
    typeName(u"dan"_s);
    fill(QString(), u"30"_s, u"60"_s);
    updateButton()->click();
    EXPECT_EQ(owed->text(), QString());
}

} // namespace
