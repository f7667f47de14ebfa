#include "common/ctlreg.h"
#include "server/console/databaseconfigtab.h"
#include "server/core/databasesettings.h"
#include "server/core/db/serverregistry.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kuv;

namespace {

// The two sets differ in all four fields, kind included, so a value shown in the wrong frame or
// saved from it is noticed.
const DatabaseSettings SHOWN_ACCOUNT{DATABASE_KIND_ODBC, QStringLiteral("members"),
                                     QStringLiteral("cashier"), QStringLiteral("s3cret")};
const DatabaseSettings SHOWN_INVENTORY{DATABASE_KIND_NATIVE, QStringLiteral("/srv/inv.db"),
                                       QStringLiteral("clerk"), QStringLiteral("stock")};

// The members depend on their order: the registry path comes from the temporary directory and the
// tab is built on the registry. They are destroyed the other way round, the tab first.
class DatabaseConfigTabTest : public ::testing::Test
{
protected:
    void SetUp() override { showOpenedSettings(); }

    // What the console does once the databases are open.
    void showOpenedSettings()
    {
        m_tab.showSettings(OptionalDatabase::Account, SHOWN_ACCOUNT);
        m_tab.showSettings(OptionalDatabase::Inventory, SHOWN_INVENTORY);
        m_tab.show();
    }

    // A missing control is reported by name but the test runs on with a null pointer, so callers
    // that need the control have to assert it before they use it.
    template<typename T>
    T *control(const char *name) const
    {
        T *found = m_tab.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QPushButton *accountSave() const { return control<QPushButton>("cmdSaveDataSett"); }
    QPushButton *inventorySave() const { return control<QPushButton>("cmdInvtSaveDataSett"); }

    QString stored(const QString &valueName) const
    {
        return ServerRegistry::read(m_registry, valueName);
    }

    QTemporaryDir m_dir;
    ctlReg m_registry{m_dir.filePath(QStringLiteral("registry.reg"))};
    DatabaseConfigTab m_tab{m_registry};
};

// The texts come in the order of the frame's children, and the caller compares the whole list, so
// an added, missing or reordered label fails the test.
QStringList labelTexts(const QWidget *frame)
{
    QStringList texts;
    for (const QLabel *label : frame->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

TEST_F(DatabaseConfigTabTest, FramesCarryTheirCaptionsLabelsAndControls)
{
    const struct {
        const char *frame, *title, *kind, *name, *login, *password, *save, *caption;
    } frames[] = {
        {"fraAccountDatabaseSetting", "Account Database Setting :", "combDatabaseType",
         "txtDatabaseName", "txtDatabaseLoginID", "txtDatabasePassword", "cmdSaveDataSett",
         "&Save Account Database Setting"},
        {"fraInvtDatabaseSetting", "Inventory Database Setting :", "combInvtDatabaseType",
         "txtInvtDatabase", "txtInvtLogin", "txtInvtPassword", "cmdInvtSaveDataSett",
         "&Save Inventory Database Setting"},
    };
    for (const auto &f : frames) {
        SCOPED_TRACE(f.frame);
        auto *frame = control<QGroupBox>(f.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), QString::fromUtf8(f.title));
        EXPECT_EQ(labelTexts(frame),
                  (QStringList{QStringLiteral("Database Type :"), QStringLiteral("Database Name :"),
                               QStringLiteral("Login ID :"), QStringLiteral("Password :")}));
        // The search starts at the frame and not at the tab, so a control that sits in the other
        // frame counts as missing.
        auto *kind = frame->findChild<QComboBox *>(QString::fromLatin1(f.kind));
        ASSERT_NE(kind, nullptr);
        ASSERT_EQ(kind->count(), 2);
        EXPECT_EQ(kind->itemText(0), QStringLiteral("Native"));
        EXPECT_EQ(kind->itemText(1), QStringLiteral("ODBC"));
        EXPECT_NE(frame->findChild<QLineEdit *>(QString::fromLatin1(f.name)), nullptr);
        EXPECT_NE(frame->findChild<QLineEdit *>(QString::fromLatin1(f.login)), nullptr);
        auto *password = frame->findChild<QLineEdit *>(QString::fromLatin1(f.password));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        auto *save = frame->findChild<QPushButton *>(QString::fromLatin1(f.save));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), QString::fromUtf8(f.caption));
    }
}

TEST_F(DatabaseConfigTabTest, ShowsTheSettingsWithBothSaveButtonsDisabled)
{
    EXPECT_EQ(control<QComboBox>("combDatabaseType")->currentText(), QStringLiteral("ODBC"));
    EXPECT_EQ(control<QLineEdit>("txtDatabaseName")->text(), SHOWN_ACCOUNT.name);
    EXPECT_EQ(control<QLineEdit>("txtDatabaseLoginID")->text(), SHOWN_ACCOUNT.login);
    EXPECT_EQ(control<QLineEdit>("txtDatabasePassword")->text(), SHOWN_ACCOUNT.password);
    EXPECT_EQ(control<QComboBox>("combInvtDatabaseType")->currentText(), QStringLiteral("Native"));
    // The inventory side is compared as a whole set, which also covers the name, login and
    // password boxes without reading each one.
    EXPECT_EQ(m_tab.settings(OptionalDatabase::Inventory), SHOWN_INVENTORY);
    EXPECT_FALSE(accountSave()->isEnabled());
    EXPECT_FALSE(inventorySave()->isEnabled());
}

// Which edits make a frame's settings count as changed.
TEST_F(DatabaseConfigTabTest, OnlyKindOrNameEditsEnableTheAccountButtonAndNameEditsTheInventoryOne)
{
    const struct {
        const char *control;
        bool accountEnabled;
        bool inventoryEnabled;
    } cases[] = {
        {"combDatabaseType", true, false},  {"txtDatabaseName", true, false},
        {"txtDatabaseLoginID", false, false}, {"txtDatabasePassword", false, false},
        {"combInvtDatabaseType", false, false}, {"txtInvtDatabase", false, true},
        {"txtInvtLogin", false, false},     {"txtInvtPassword", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        // Loading the settings again disables both buttons; otherwise the button enabled by the
        // case before would still be enabled here.
        showOpenedSettings();
        QWidget *edited = control<QWidget>(c.control);
        ASSERT_NE(edited, nullptr);
        if (auto *combo = qobject_cast<QComboBox *>(edited)) {
            // The key must lead to the other of the two entries: the account box stands on ODBC,
            // index 1, and goes Up to 0, the inventory box stands on Native, index 0, and goes
            // Down to 1. The wrong key would change nothing, and the assertion below would stop
            // the test.
            const int before = combo->currentIndex();
            QTest::keyClick(combo, before == 0 ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(combo->currentIndex(), before);
        } else {
            // Real key presses are sent, so the box takes the text as a user's edit and not as one
            // set by the program.
            QTest::keyClicks(edited, QStringLiteral("x"));
        }
        EXPECT_EQ(accountSave()->isEnabled(), c.accountEnabled);
        EXPECT_EQ(inventorySave()->isEnabled(), c.inventoryEnabled);
    }
}

TEST_F(DatabaseConfigTabTest, SavingWritesItsOwnSetAndDisablesItsButton)
{
    const struct {
        const char *label;
        OptionalDatabase which;
        const char *nameBox;
        const char *saveButton;
    } cases[] = {
        {"account", OptionalDatabase::Account, "txtDatabaseName", "cmdSaveDataSett"},
        {"inventory", OptionalDatabase::Inventory, "txtInvtDatabase", "cmdInvtSaveDataSett"},
    };
    // Crossed with the cases on purpose: index 0 saves the account and looks up the inventory's
    // names, index 1 the reverse. A new case needs its partner at the same index.
    const DatabaseSettingNames otherNames[] = {databaseSettingNames(OptionalDatabase::Inventory),
                                               databaseSettingNames(OptionalDatabase::Account)};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.label);
        // The account name stored in the first round would otherwise still be there in the second,
        // which expects to find none.
        QFile::remove(m_registry.filePath());
        showOpenedSettings();
        auto *name = control<QLineEdit>(c.nameBox);
        // With the old name selected, typing replaces it; without this the new text would be added
        // to "members" or "/srv/inv.db".
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral(" typed name "));
        auto *save = control<QPushButton>(c.saveButton);
        ASSERT_TRUE(save->isEnabled());

        QTest::mouseClick(save, Qt::LeftButton);

        EXPECT_FALSE(save->isEnabled());
        // Read back from the registry, so the whole set must have been written, with the login and
        // password that nobody edited. The spaces around the typed name are kept.
        const DatabaseSettings saved = readDatabaseSettings(m_registry, c.which);
        EXPECT_EQ(saved, m_tab.settings(c.which));
        EXPECT_EQ(saved.name, QStringLiteral(" typed name "));
        EXPECT_TRUE(stored(otherNames[i].name).isEmpty()) << "the other frame was saved too";
    }
}

} // namespace
