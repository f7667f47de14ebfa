// The rates grid and the global variables grid of the Administration tab: what they show,
// what a typed cell stores, the re-reads, and the login's rights over them.

#include "server/console/frmmain.h"
#include "server/stations/globalvariablesmodel.h"
#include "server/console/globalvariablespanel.h"
#include "server/stations/ratesmodel.h"
#include "server/console/ratespanel.h"
#include "server/console/rateschedulepanel.h"
#include "server/stations/rateschedulemodel.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTableView>
#include <QTest>

using namespace kuv;
namespace {

// Runs against the database held by f. The tests compare what a model or grid shows with what
// rates() and variable() read straight from the tables, so a value that is displayed but never
// stored fails. gtest builds the fixture anew for each test, so a test inserts the rows it needs.
class AdministrationGridsTest : public ::testing::Test
{
protected:
    // Queries the table at each call, so a list taken before an edit stays old. ORDER BY ID ties
    // index 0, 1 and so on to the order of the IDs, which the assertions rely on.
    QList<QVariantMap> rates() const
    {
        return f.rowsOf(QStringLiteral("SELECT DESCRIPT, RATE FROM RATES ORDER BY ID"), {});
    }

    // A null VAL reads as an empty string here, so this helper cannot tell the two apart.
    QString variable(const char *id) const
    {
        return f.rowOf(QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = ?"),
                       {QLatin1String(id)})[QStringLiteral("VAL")].toString();
    }

    // Compares the text of column 0 exactly, case included, and takes the first match. Callers
    // check for -1 before they build an index from the result.
    static int rowOf(const QAbstractItemModel &model, const QString &text)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data().toString() == text)
                return row;
        }
        return -1;
    }

    // Types each text into the grid's cells from `start` on, pressing Tab between them and
    // `last` after the last one, as the operator does.
    static void typeAlong(QTableView *grid, const QModelIndex &start, const QStringList &texts,
                          Qt::Key last = Qt::Key_Return)
    {
        // F2 opens the editor on the current cell, so the cell has to be chosen and the grid
        // focused first.
        grid->setCurrentIndex(start);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // A closed editor lingers until it is deleted: the open one is the visible one.
            QLineEdit *editor = nullptr;
            for (QLineEdit *line : grid->viewport()->findChildren<QLineEdit *>()) {
                if (line->isVisible())
                    editor = line;
            }
            // ASSERT_NE leaves only this helper, not the test that called it. The test goes on
            // with the remaining texts untyped, and its own checks on the table then fail as well.
            ASSERT_NE(editor, nullptr) << texts.at(i).toStdString();
            // With the old text selected, the first key replaces it; without this the new text
            // would be added to what the cell already holds.
            editor->selectAll();
            QTest::keyClicks(editor, texts.at(i));
            // Three texts such as 20:00, 23:30 and 10 are followed by Tab, Tab and `last`. Tab
            // both commits the cell and opens the next one, which the next round of the loop then
            // looks for.
            const Qt::Key next = i + 1 < texts.size() ? Qt::Key_Tab : last;
            if (next != Qt::Key_unknown) // the editor stays open
                QTest::keyClick(editor, next);
            // The item delegate queues the commit that Return asks for, so the event loop has to
            // turn once before a caller can look for the value in the table.
            QCoreApplication::processEvents();
        }
    }

    // The panels and models under test work on this fixture's database, which lets f.exec() and
    // f.setVariable() play a second console that writes behind the grid's back.
    StationFixture f;
};

TEST_F(AdministrationGridsTest, TypedRatesAreStoredAsMoneyAndNamesAsTheirWidthAllows)
{
    f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES ('Regular', 20)"));
    RatesModel model(f.cafe.db(), RatesEditing::Editable);
    ASSERT_TRUE(model.refresh());
    // The cases run in order on the same row, so each expects what the earlier ones left: the rate
    // is still 0 while the names are tried. A rate keeps four decimals in the table and shows two,
    // so 12.34567 is stored as 12.3457 and shown as 12.35. A name is cut after 30 characters.
    const struct {
        int column;
        const char *typed;
        const char *description;
        double rate;
        const char *shown;
    } cases[] = {
        {RatesModel::Rate, "25.5", "Regular", 25.5, "25.50"},
        {RatesModel::Rate, "12.34567", "Regular", 12.3457, "12.35"},
        {RatesModel::Rate, " 0 ", "Regular", 0, "0.00"},
        {RatesModel::Description, "Students' rate", "Students' rate", 0, "0.00"},
        {RatesModel::Description, "A rate whose name is longer than thirty", "A rate whose name is longer th", 0, "0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(model.setData(model.index(0, c.column), QString::fromLatin1(c.typed)));
        // Still one row: setData() on an existing line has to update it and not add another.
        ASSERT_EQ(rates().size(), 1);
        EXPECT_EQ(rates()[0][QStringLiteral("DESCRIPT")].toString(), QLatin1String(c.description));
        EXPECT_DOUBLE_EQ(rates()[0][QStringLiteral("RATE")].toDouble(), c.rate);
        EXPECT_EQ(model.index(0, RatesModel::Rate).data().toString(), QLatin1String(c.shown));
    }
}

// "abc" typed as a rate is refused with a message, and the rate keeps its value.
TEST_F(AdministrationGridsTest, ARateThatIsNotANumberIsRefusedWithAMessage)
{
    f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES ('Regular', 20)"));
    // The panel gets the whole context, not just the database, because its refusals go to
    // f.prompter and its changes to f.log, and both are checked below.
    RatesPanel panel(f.context);
    panel.show();
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("DataGridRates"));
    ASSERT_NE(grid, nullptr);
    grid->setCurrentIndex(grid->model()->index(0, RatesModel::Rate));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    // The view deletes an editor once it is closed, so a guarded pointer is held instead of a
    // plain one.
    QPointer<QLineEdit> editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit after Return is queued, so the message is not there yet when keyClick() returns;
    // the wait gives it up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.prompter.messages().isEmpty(); }, 2000));

    EXPECT_DOUBLE_EQ(rates()[0][QStringLiteral("RATE")].toDouble(), 20);
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_EQ(f.prompter.messages().at(0).text,
              QStringLiteral("\"abc\" is not a number. Rates takes money per hour as a number, "
                             "like 20.00."));
    // The cell has to fall back to the stored rate; otherwise the grid would go on showing a value
    // the table does not hold.
    EXPECT_EQ(grid->model()->index(0, RatesModel::Rate).data().toString(), QStringLiteral("20.00"));
    EXPECT_TRUE(f.log.entries().isEmpty());

    // A valid edit on the same panel does write to the log. This gives the empty log above its
    // meaning: the refused edit was left out, and logging itself works.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, RatesModel::Rate), QStringLiteral("25")));
    ASSERT_FALSE(f.log.entries().isEmpty());
    EXPECT_EQ(f.log.entries().first().message, QStringLiteral("Rate changed -> Regular 25.00"));
}

TEST_F(AdministrationGridsTest, TypingIntoTheLastLineAddsARate)
{
    RatesModel model(f.cafe.db(), RatesEditing::Editable);
    ASSERT_TRUE(model.refresh());
    ASSERT_EQ(model.rowCount(), 1); // only the line for a new rate
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("*"));

    // The first cell typed is enough to store a rate. Night becomes row 0 with a rate of 0, and
    // the line for new rates moves down to row 1.
    ASSERT_TRUE(model.setData(model.index(0, RatesModel::Description), QStringLiteral("Night")));
    // Row 1 is now the line for new rates, so this makes a second rate, one without a name. Aimed
    // at row 0 it would have set the rate of Night.
    ASSERT_TRUE(model.setData(model.index(1, RatesModel::Rate), QStringLiteral("15")));

    const QList<QVariantMap> stored = rates();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][QStringLiteral("DESCRIPT")].toString(), QStringLiteral("Night"));
    EXPECT_DOUBLE_EQ(stored[0][QStringLiteral("RATE")].toDouble(), 0);
    EXPECT_EQ(stored[1][QStringLiteral("DESCRIPT")].toString(), QString());
    EXPECT_DOUBLE_EQ(stored[1][QStringLiteral("RATE")].toDouble(), 15);
    // Two stored rates and the line for the next one.
    EXPECT_EQ(model.rowCount(), 3);
}

// "Regular", Tab, "20" on the line for new rates makes one rate, Regular at 20.00.
TEST_F(AdministrationGridsTest, ANewRateTypedAcrossItsCellsWithTabIsOneRate)
{
    RatesPanel panel(f.context);
    panel.show();
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("DataGridRates"));
    ASSERT_NE(grid, nullptr);

    // The typing goes through the grid because the risk lies in the move between cells: storing
    // the name adds a fresh last line, and Tab must still land on the rate cell of the line just
    // stored. Landing on the new line would leave two rates.
    typeAlong(grid, grid->model()->index(0, RatesModel::Description),
              {QStringLiteral("Regular"), QStringLiteral("20")});

    const QList<QVariantMap> stored = rates();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][QStringLiteral("DESCRIPT")].toString(), QStringLiteral("Regular"));
    EXPECT_DOUBLE_EQ(stored[0][QStringLiteral("RATE")].toDouble(), 20);
}

// A schedule line is stored once all its cells are typed, through Tab and Enter; a half-typed
// line stores nothing; a cell left for another control is written.
TEST_F(AdministrationGridsTest, AScheduleLineIsStoredOnlyWhenWhole)
{
    // A lambda, so that each check reads the table again after the step before it.
    auto schedule = [&] {
        return f.rowsOf(QStringLiteral("SELECT DAYS, FROMTIME, TOTIME, RATE FROM RATESCHEDULE ORDER BY ID"), {});
    };
    RateSchedulePanel panel(f.context);
    // A second widget in the same panel that can take the focus away from an open editor.
    QLineEdit elsewhere(&panel);
    panel.show();
    auto *grid = panel.findChild<QTableView *>(RateSchedulePanel::GRID_NAME);
    ASSERT_NE(grid, nullptr);

    // Return closes this first cell with the other three still empty, so the table has to stay
    // empty while the model keeps the typed days.
    typeAlong(grid, grid->model()->index(0, RateScheduleModel::Days), {QStringLiteral("1234567")});
    EXPECT_TRUE(schedule().isEmpty());
    // Carries on in the same row from the second cell. The days typed before must still be there,
    // since the stored line is expected to hold them.
    typeAlong(grid, grid->model()->index(0, RateScheduleModel::From),
              {QStringLiteral("20:00"), QStringLiteral("23:30"), QStringLiteral("10")});

    ASSERT_EQ(schedule().size(), 1);
    EXPECT_EQ(schedule()[0][QStringLiteral("DAYS")].toString(), QStringLiteral("1234567"));
    EXPECT_EQ(schedule()[0][QStringLiteral("FROMTIME")].toString(), QStringLiteral("20:00"));
    EXPECT_EQ(schedule()[0][QStringLiteral("TOTIME")].toString(), QStringLiteral("23:30"));
    EXPECT_DOUBLE_EQ(schedule()[0][QStringLiteral("RATE")].toDouble(), 10);
    EXPECT_EQ(grid->model()->rowCount(), 2);

    // Key_unknown makes typeAlong() leave the editor open with 12 typed and not yet committed.
    typeAlong(grid, grid->model()->index(0, RateScheduleModel::Rate), {QStringLiteral("12")},
              Qt::Key_unknown);
    // Losing the focus is the only thing that can commit the 12 here, as no key closed the editor.
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(schedule()[0][QStringLiteral("RATE")].toDouble(), 12);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST_F(AdministrationGridsTest, RatesGridStaysOnItsLineAfterAnEdit)
{
    f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES ('A', 10), ('B', 20), ('C', 30)"));
    RatesPanel panel(f.context);
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("DataGridRates"));
    ASSERT_NE(grid, nullptr);
    // Row 1 is B at this point, with A above it and C below.
    grid->setCurrentIndex(grid->model()->index(1, RatesModel::Rate));
    // Another console's change arrives with the re-read that follows the edit.
    f.exec(QStringLiteral("DELETE FROM RATES WHERE DESCRIPT = 'A'"));

    // Writes 22 to B and then re-reads. With A gone, B moves up to row 0 and C to row 1.
    ASSERT_TRUE(grid->model()->setData(grid->currentIndex(), QStringLiteral("22")));

    // The selection keeps its line number, not its rate: it stays on row 1, which now holds C. The
    // grid goes from four lines to three, which are B, C and the line for a new rate.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(0, RatesModel::Rate).data().toString(), QStringLiteral("22.00"));
}

TEST_F(AdministrationGridsTest, GlobalVariablesGridShowsAndStoresValuesAsText)
{
    // Stored before the panel is built, so the grid has the variable without a further re-read.
    f.setVariable(QStringLiteral("RATEPERHR"), QStringLiteral("20"));
    GlobalVariablesPanel panel(f.cafe.db());
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("grdGlobalVar"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(panel.findChild<QLabel *>()->text() == QStringLiteral("Global Variable"));
    const QAbstractItemModel &model = *grid->model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Variable"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    const int row = rowOf(model, QStringLiteral("RATEPERHR"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("20"));
    EXPECT_FALSE(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(row, 1)).testFlag(Qt::ItemIsEditable));

    // The value is kept exactly as typed, with its leading space and the letters after the number:
    // this grid stores text and does not check for a number as the rates grid does.
    ASSERT_TRUE(grid->model()->setData(model.index(row, 1), QStringLiteral(" 25.50 php")));
    EXPECT_EQ(variable("RATEPERHR"), QStringLiteral(" 25.50 php"));
    // The flags only keep the view from opening an editor; setData() can still be called from
    // code, so it has to refuse the name by itself.
    EXPECT_FALSE(grid->model()->setData(model.index(row, 0), QStringLiteral("OTHER")));
    EXPECT_EQ(rowOf(model, QStringLiteral("OTHER")), -1);
}

// A new café's operator adds a variable the program reads (CURRENCY, RATEPERHR) in the grid's
// last line, then types its value.
TEST_F(AdministrationGridsTest, GlobalVariablesGridAddsAVariableInItsLastLine)
{
    // Gives the second case below a name that is already taken.
    f.setVariable(QStringLiteral("TIMERINTERVAL"), QStringLiteral("20000"));
    GlobalVariablesPanel panel(f.cafe.db());
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("grdGlobalVar"));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel &model = *grid->model();
    // A name already in the grid, one in small letters with spaces, and an empty one are refused,
    // while underscores and a percent sign are accepted.
    const struct {
        const char *typed;
        bool added;
    } cases[] = {{"CURRENCY", true}, {"TIMERINTERVAL", false}, {"rate per hour", false},
                 {"MINIMUM_%_RATEPERHR", true}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The last line moves down with each name added, so its number is worked out again for
        // each case. With 5 rows newLine is 4; the count is then 6 after an accepted name and
        // still 5 after a refused one.
        const int newLine = model.rowCount() - 1;
        EXPECT_TRUE(model.flags(model.index(newLine, 0)).testFlag(Qt::ItemIsEditable));
        // The value cell stays locked until the name is stored, because there is no row yet to
        // hold a value.
        EXPECT_FALSE(model.flags(model.index(newLine, 1)).testFlag(Qt::ItemIsEditable));
        EXPECT_EQ(model.setData(model.index(newLine, 0), QLatin1String(c.typed)), c.added);
        EXPECT_EQ(model.rowCount(), newLine + 1 + (c.added ? 1 : 0));
    }
    auto *refusal = panel.findChild<QLabel *>(QStringLiteral("lblGlobalVarRefused"));
    ASSERT_NE(refusal, nullptr);
    // The loop ends on a refused name, so the label has to carry a message at this point.
    EXPECT_FALSE(refusal->text().isEmpty());

    const int row = rowOf(model, QStringLiteral("CURRENCY"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.index(row, 1).data().toString(), QString());
    ASSERT_TRUE(model.setData(model.index(row, 1), QStringLiteral("EUR")));
    EXPECT_EQ(variable("CURRENCY"), QStringLiteral("EUR"));
}

TEST_F(AdministrationGridsTest, AValueChangedSinceTheGridReadItIsNotOverwritten)
{
    f.setVariable(QStringLiteral("TIMERINTERVAL"), QStringLiteral("20000"));
    GlobalVariablesModel model(f.cafe.db());
    ASSERT_TRUE(model.refresh());
    const int row = rowOf(model, QStringLiteral("TIMERINTERVAL"));
    ASSERT_GE(row, 0);
    // The tick slider stores a new interval meanwhile.
    f.setVariable(QStringLiteral("TIMERINTERVAL"), QStringLiteral("30000"));

    // The model read 20000 but the table now holds 30000, so the write is turned down. The row
    // must then show 30000, so that the operator sees the value that won.
    EXPECT_FALSE(model.setData(model.index(row, 1), QStringLiteral("5000")));
    EXPECT_EQ(variable("TIMERINTERVAL"), QStringLiteral("30000"));
    EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("30000"));
}

TEST_F(AdministrationGridsTest, GlobalVariablesGridReReadsWhenItGainsTheFocus)
{
    GlobalVariablesPanel panel(f.cafe.db());
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("grdGlobalVar"));
    ASSERT_NE(grid, nullptr);
    // The variable has to be missing at first, or finding it later would not prove a re-read.
    ASSERT_EQ(rowOf(*grid->model(), QStringLiteral("MINIMUM_%_RATEPERHR")), -1);
    f.setVariable(QStringLiteral("MINIMUM_%_RATEPERHR"), QStringLiteral("50"));

    // The event is sent directly because the panel is never shown, and a hidden widget does not
    // receive the focus through setFocus().
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(grid, &focusIn);

    const int row = rowOf(*grid->model(), QStringLiteral("MINIMUM_%_RATEPERHR"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->model()->index(row, 1).data().toString(), QStringLiteral("50"));
}

TEST_F(AdministrationGridsTest, ConsoleCarriesTheGridsUnderTheChiefAdministratorsRights)
{
    frmMain console(f.context);
    QWidget *administration = console.tab(ConsoleTab::Administration);
    QWidget *clientLogin = console.tab(ConsoleTab::ClientLogin);
    const QStringList governed{QStringLiteral("grdGlobalVar"), QStringLiteral("DataGridRates")};
    for (const QString &name : governed)
        ASSERT_NE(administration->findChild<QTableView *>(name), nullptr) << name.toStdString();
    // The login grid is only checked for being there; it is not among the governed grids whose
    // enabled state follows the rights below.
    ASSERT_NE(clientLogin->findChild<QTableView *>(QStringLiteral("grdPCLoginGrid")), nullptr);

    // Both logins are applied to the same console in turn, so the second call has to undo what the
    // first one set. The expected state comes from rights.isChief() and is not written out per
    // name.
    for (const char *user : {"admin", "maria"}) {
        SCOPED_TRACE(user);
        const ConsoleRights rights = ConsoleRights::forUserName(QLatin1String(user));
        console.applyRights(rights, InventoryUse::None);
        for (const QString &name : governed)
            EXPECT_EQ(administration->findChild<QTableView *>(name)->isEnabled(), rights.isChief());
    }
}

TEST_F(AdministrationGridsTest, TickSliderShowsTheNewIntervalInTheGlobalVariablesGrid)
{
    f.setVariable(QStringLiteral("TIMERINTERVAL"), QStringLiteral("20000"));
    frmMain console(f.context);
    console.showTickInterval(20000);
    auto *grid = console.findChild<QTableView *>(QStringLiteral("grdGlobalVar"));
    ASSERT_NE(grid, nullptr);

    // One step of the slider counts as 1000 in TIMERINTERVAL, so 30 becomes 30000. No focus event
    // is sent to the grid afterwards, so the slider's change has to bring the new value there by
    // itself.
    console.findChild<QSlider *>(QStringLiteral("Slider1"))->setValue(30);

    const int row = rowOf(*grid->model(), QStringLiteral("TIMERINTERVAL"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->model()->index(row, 1).data().toString(), QStringLiteral("30000"));
}

} // namespace
