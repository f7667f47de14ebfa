/*
 * Builds small widget trees that resemble the console, passes them to applyConsoleRights with the
 * rights derived from a user name, and checks which controls end up enabled. Controls are found
 * inside the tree by object name or, for a frame without one, by title. The station grid is
 * different: it is told its rights through a setEditRights call, which goes to the console itself
 * when the grid has no such method. The probe classes record that call, and each tree starts
 * opposite to the expected result so that a control nobody touched is noticed.
 */
#include "server/people/consolerights.h"
#include "server/people/consolerightsapplier.h"

#include <QGroupBox>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A station grid that takes the rights through the hook the console gives its grid.
class StationGridProbe : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Empty until the hook is called, which keeps "never called" apart from "called with false,
    // false".
    std::optional<std::pair<bool, bool>> received;

    // Q_INVOKABLE puts the method into the meta-object, so it can be called by name on a plain
    // QWidget pointer without knowing this class.
    Q_INVOKABLE void setEditRights(bool nameAndAddressEditable, bool rowEditing)
    {
        received = {nameAndAddressEditable, rowEditing};
    }
};

// A console that takes the station grid rights itself.
class ConsoleProbe : public QWidget
{
    Q_OBJECT
public:
    std::optional<std::pair<bool, bool>> received;

public Q_SLOTS:
    // A slot can be called by name just like a Q_INVOKABLE method. Name and parameter types have
    // to stay the same as in StationGridProbe, because one caller serves both.
    void setEditRights(bool nameAndAddressEditable, bool rowEditing)
    {
        received = {nameAndAddressEditable, rowEditing};
    }
};

// Something like the console: the governed controls, one of each kind, and a control the
// rights leave alone. Every control starts in the state opposite to `start`.
struct ConsoleTree {
    // Takes ownership of root, which must therefore be created with new. Passing another root lets
    // a test use a console that has methods of its own.
    explicit ConsoleTree(bool startEnabled, QWidget *root = new QWidget)
        : console(root)
    {
        auto *layout = new QVBoxLayout(console.get());
        // Adding to the layout makes the widget a child of the console, which is what lets a
        // search from the console find it and what deletes it later. An empty name leaves the
        // object name unset, so only the title can identify that control.
        auto add = [&](QWidget *w, const QString &name) {
            if (!name.isEmpty())
                w->setObjectName(name);
            w->setEnabled(startEnabled);
            layout->addWidget(w);
            return w;
        };
        // Kept out of controls because its rights are checked through received and not through
        // isEnabled().
        stationGrid = static_cast<StationGridProbe *>(
            add(new StationGridProbe, QStringLiteral("grdPCLoginGrid")));
        controls[QStringLiteral("grdGlobalVar")] = add(new QTableView, QStringLiteral("grdGlobalVar"));
        controls[QStringLiteral("grdOthersDesc")] = add(new QTableView, QStringLiteral("grdOthersDesc"));
        controls[QStringLiteral("DataGridRates")] = add(new QTableView, QStringLiteral("DataGridRates"));
        controls[QStringLiteral("DataGridRateSchedule")]
            = add(new QTableView, QStringLiteral("DataGridRateSchedule"));
        controls[QStringLiteral("TicketsPanel")] = add(new QWidget, QStringLiteral("TicketsPanel"));
        // One frame known only by its title, the other by its name.
        controls[QStringLiteral("Account Records")] =
            add(new QGroupBox(QStringLiteral("Account Records")), QString());
        controls[QStringLiteral("Account Database Setting :")] =
            add(new QGroupBox(QStringLiteral("Account Database Setting :")),
                QStringLiteral("fraAccountDatabaseSetting"));
        controls[QStringLiteral("cmdPurge")] = add(new QPushButton, QStringLiteral("cmdPurge"));
        controls[QStringLiteral("grdUsersGrid")] = add(new QTableView, QStringLiteral("grdUsersGrid"));
        untouched = add(new QPushButton, QStringLiteral("cmdStart"));
    }

    // Owns the whole tree. The other pointers here are borrowed and are valid only as long as the
    // console lives.
    std::unique_ptr<QWidget> console;
    StationGridProbe *stationGrid = nullptr;
    // The keys label failures and pick out the one exception in the test; the search itself goes
    // by the widgets' own names and titles.
    QMap<QString, QWidget *> controls;
    QWidget *untouched = nullptr;
};

struct RightsCase {
    const char *name;
    QString userName;
    InventoryUse inventory;
    bool chief;
};

// Without this, GoogleTest prints the parameter as raw bytes. It is found through the argument's
// namespace, so it has to stay in the same one as RightsCase.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApplyRightsTest : public ::testing::TestWithParam<RightsCase>
{
};

TEST_P(ApplyRightsTest, setsEveryGovernedControl)
{
    const RightsCase &c = GetParam();
    const ConsoleRights rights = ConsoleRights::forUserName(c.userName);
    // Stops here on a wrong answer, because all expectations below are computed from c.chief.
    ASSERT_EQ(rights.isChief(), c.chief);

    // Start opposite to what the rights grant, so every change shows.
    ConsoleTree tree(!c.chief);
    applyConsoleRights(tree.console.get(), rights, c.inventory);

    for (auto it = tree.controls.cbegin(); it != tree.controls.cend(); ++it) {
        // With inventory in use this grid keeps its starting state whoever the user is: for admin
        // it starts disabled and stays disabled, for bob it starts enabled and stays enabled.
        const bool leftAlone =
            it.key() == QStringLiteral("grdOthersDesc") && c.inventory == InventoryUse::InUse;
        EXPECT_EQ(it.value()->isEnabled(), leftAlone ? !c.chief : c.chief) << it.key().toStdString();
    }
    EXPECT_EQ(tree.untouched->isEnabled(), !c.chief);
    // Reading an empty optional is undefined, so the test must end here if the hook was not
    // called.
    ASSERT_TRUE(tree.stationGrid->received.has_value());
    EXPECT_EQ(tree.stationGrid->received->first, c.chief);
    EXPECT_EQ(tree.stationGrid->received->second, c.chief);
}

// The whole name has to be "admin" once surrounding spaces and letter case are set aside: "  ADMIN
// " qualifies, "admin2" does not. The inventory cases repeat both kinds of user, because the
// exception must hold in both directions.
INSTANTIATE_TEST_SUITE_P(
    Users, ApplyRightsTest,
    ::testing::Values(RightsCase{"admin", QStringLiteral("admin"), InventoryUse::None, true},
                      RightsCase{"adminAnyCaseAndSpaces", QStringLiteral("  ADMIN "),
                                 InventoryUse::None, true},
                      RightsCase{"adminWithInventory", QStringLiteral("admin"),
                                 InventoryUse::InUse, true},
                      RightsCase{"otherUser", QStringLiteral("bob"), InventoryUse::None, false},
                      RightsCase{"otherUserWithInventory", QStringLiteral("bob"),
                                 InventoryUse::InUse, false},
                      RightsCase{"nameContainingAdmin", QStringLiteral("admin2"),
                                 InventoryUse::None, false},
                      RightsCase{"systemAfterLogout", QStringLiteral("SYSTEM"),
                                 InventoryUse::None, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApplyRights, consoleTakesStationGridRightsWhenGridHasNoHook)
{
    auto *console = new ConsoleProbe;
    ConsoleTree tree(true, console);
    // Takes the name away from the grid that has the hook and gives it to a plain QTableView
    // below. The grid is looked up by name, so the rights now meet one without setEditRights and
    // must go to the console.
    tree.stationGrid->setObjectName(QStringLiteral("notTheStationGrid"));
    auto *plainGrid = new QTableView(console);
    plainGrid->setObjectName(QStringLiteral("grdPCLoginGrid"));

    applyConsoleRights(console, ConsoleRights::forUserName(QStringLiteral("bob")), InventoryUse::None);

    ASSERT_TRUE(console->received.has_value());
    EXPECT_FALSE(console->received->first);
    EXPECT_FALSE(console->received->second);
    // The renamed grid still has the method, so a call here would mean that the grid was chosen by
    // its hook and not by its name.
    EXPECT_FALSE(tree.stationGrid->received.has_value());
}

// Missing controls must be tolerated without falling back to the console as a whole. Disabling the
// root would also disable its children, which the two checks would show.
TEST(ApplyRights, consoleWithoutTheControlsIsLeftAsItIs)
{
    QWidget console;
    auto *other = new QPushButton(&console);
    applyConsoleRights(&console, ConsoleRights::forUserName(QStringLiteral("bob")), InventoryUse::None);
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(console.isEnabled());
}

} // namespace

#include "consolerights_test.moc"
