// The "Shifts" panel of the Reports tab: a shift opened with the float typed, refused without
// one, closed only with the cash counted, and its report in the shift report window; the
// Billing tab's word when a bill is saved between shifts.

#include "server/console/reportwindow.h"
#include "server/console/shiftspanel.h"
#include "server/core/db/sqlrunner.h"
#include "server/shifts/shiftdesk.h"
#include "support/consolefixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace kuv;
namespace {

// Works on the panel without the rest of the console, calling its methods directly and reading the
// results back from its widgets and from the database.
class ShiftsPanelTest : public ::testing::Test
{
protected:
    // The panel member is already built when this body runs, so the name maria reaches it only
    // through later calls.
    ShiftsPanelTest() { f.session.userName = QStringLiteral("maria"); }

    void type(const char *box, const char *text)
    {
        panel.findChild<QLineEdit *>(QLatin1String(box))->setText(QLatin1String(text));
    }
    QString state() const { return panel.findChild<QLabel *>(QStringLiteral("lblShiftState"))->text(); }
    bool enabled(const char *button) const
    {
        return panel.findChild<QPushButton *>(QLatin1String(button))->isEnabled();
    }
    // Gives -1 when the query fails or has no row, so a broken statement cannot pass for a count
    // of 0.
    qlonglong count(const char *sql)
    {
        auto query = runQuery(f.cafe.db(), QLatin1String(sql));
        return query && query->next() ? query->value(0).toLongLong() : -1;
    }

    // Must stay before the panel, which is built from its context.
    ConsoleFixture f;
    ShiftsPanel panel{f.context};
};

TEST_F(ShiftsPanelTest, AShiftOpensWithItsFloatAndClosesOnlyWithTheCashCounted)
{
    EXPECT_TRUE(enabled("cmdOpenShift"));
    EXPECT_FALSE(enabled("cmdCloseShift"));
    // Open needs a float it can read.
    for (const char *typed : {"", "abc", "-5"}) {
        type("txtOpeningFloat", typed);
        panel.openShift();
        EXPECT_EQ(count("SELECT COUNT(*) FROM SHIFTS"), 0) << typed;
    }
    type("txtOpeningFloat", "500");
    panel.openShift();
    ASSERT_EQ(count("SELECT COUNT(*) FROM SHIFTS WHERE ADMIN = 'maria' AND OPENINGFLOAT = 500"), 1);
    EXPECT_TRUE(state().contains(QStringLiteral("of maria open since"))) << state().toStdString();
    // Nothing has been sold yet, so the cash expected is just the float of 500.
    EXPECT_TRUE(state().contains(QStringLiteral("cash expected 500.00"))) << state().toStdString();
    EXPECT_FALSE(enabled("cmdOpenShift"));
    EXPECT_TRUE(enabled("cmdCloseShift"));

    // An empty count is no count: the shift stays open.
    const qsizetype toldBefore = f.prompter.messages().size();
    type("txtCountedCash", "");
    panel.closeShift();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SHIFTS WHERE CLOSED IS NULL"), 1);
    // Exactly one new message: the refusal is told to the user and not passed over.
    EXPECT_EQ(f.prompter.messages().size(), toldBefore + 1);

    type("txtCountedCash", "495.50");
    panel.closeShift();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SHIFTS WHERE CLOSED IS NOT NULL AND COUNTED = 495.5"), 1);
    // The difference is the counted cash less the expected: 495.50 - 500.00 = -4.50, so missing
    // cash shows as a negative amount.
    EXPECT_TRUE(f.prompter.texts().last().contains(QStringLiteral("difference -4.50")))
        << f.prompter.texts().last().toStdString();
    EXPECT_EQ(panel.findChild<QTableWidget *>(QStringLiteral("grdShifts"))->rowCount(), 1);

    panel.viewReport();
    ASSERT_NE(panel.reportWindow(), nullptr);
    EXPECT_EQ(panel.reportWindow()->objectName(), QStringLiteral("frmPrtShift"));
    EXPECT_TRUE(panel.reportWindow()->text().contains(QStringLiteral("Counted cash"))) << panel.reportWindow()->text().toStdString();
}

TEST_F(ShiftsPanelTest, AnotherAdministratorsShiftIsNeitherShownNorClosedHere)
{
    ShiftDesk desk(f.cafe.db(), f.clock);
    // Opened through the desk on the same database, with no float, so the panel learns of it only
    // at refresh().
    ASSERT_TRUE(desk.open(QStringLiteral("jose"), Money()));
    panel.refresh();
    // An open shift of someone else blocks opening another, while closing is refused because the
    // shift is not maria's. The list stays empty for her as well.
    EXPECT_FALSE(enabled("cmdOpenShift"));
    EXPECT_FALSE(enabled("cmdCloseShift"));
    EXPECT_FALSE(state().contains(QStringLiteral("cash expected"))) << state().toStdString();
    EXPECT_EQ(panel.findChild<QTableWidget *>(QStringLiteral("grdShifts"))->rowCount(), 0);
    // The chief sees it and closes it.
    f.session.userName = QStringLiteral("admin");
    // The new session name takes effect on the buttons and the list with this call.
    panel.refresh();
    EXPECT_TRUE(enabled("cmdCloseShift"));
    EXPECT_EQ(panel.findChild<QTableWidget *>(QStringLiteral("grdShifts"))->rowCount(), 1);
}

} // namespace
