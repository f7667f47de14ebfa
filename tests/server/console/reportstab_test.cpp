/*
 * Drives the reports tab through its own widgets, found by object name, against a database filled
 * with income rows. A test picks a calendar day, a paid filter and a list row, presses View Report
 * and waits until the reading is over; only then does it ask the tab for the window of the
 * expected layout. Other tests follow the ways that end without a window: no row picked, a reading
 * cancelled, a reading that fails. Each test has its own console fixture and tab, so a dropped
 * table or a purge stays within the test that made it.
 */
#include "server/console/reportstab.h"
#include "server/console/reportpageview.h"
#include "server/console/reportwindow.h"
#include "support/consolefixture.h"
#include "support/incomefixture.h"

#include <QCalendarWidget>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// The clock's date in every test here. The expected captions spell it out as Wednesday, July 15,
// 2026, so they must change along with it.
const QDate REPORT_DAY(2026, 7, 15);

class ReportsTabTest : public testing::Test
{
protected:
    ReportsTabTest()
    {
        // The expected titles hold English day and month names, so the locale is fixed before the
        // tab is made, whatever the machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        income::fill(m_console.cafe.db());
        // Set before the tab exists, because a new tab's calendar is expected to stand on the
        // clock's day.
        m_console.clock.setNow(QDateTime(REPORT_DAY, QTime(10, 0)));
        m_tab = std::make_unique<ReportsTab>(m_console.context);
    }
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    ~ReportsTabTest() override { QLocale::setDefault(QLocale::c()); }

    template<typename T>
    T *child(const char *name) const
    {
        // ASSERT_NE cannot be used in a function that returns a value, so a missing widget is
        // recorded with its name and null goes back to the caller.
        T *found = m_tab->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // click() sends the button's clicked signal as a user's click would, which setChecked() does
    // not.
    void choosePaidFilter(const char *option) { child<QRadioButton>(option)->click(); }

    // Clicks a View Report button; the report is read off the event loop, so this waits
    // until the reading is over.
    void view(const char *button)
    {
        child<QPushButton>(button)->click();
        // qWaitFor keeps the event loop running, so the end of the reading can be delivered. It
        // returns at once if nothing is being read, and after 30 seconds it records a failure and
        // lets the test go on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_tab->isReading(); }, 30000));
    }

    // Declared before the tab, so it is destroyed after it and the context outlives the tab that
    // was given it.
    ConsoleFixture m_console;
    std::unique_ptr<ReportsTab> m_tab;
};

// Gives the texts in row order, so comparing two lists checks the order as well as the entries.
QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

TEST_F(ReportsTabTest, StartsOnTodayWithAllAndBothListsFilled)
{
    EXPECT_EQ(child<QCalendarWidget>("RptCalendar")->selectedDate(), REPORT_DAY);
    EXPECT_TRUE(child<QRadioButton>("OptAll")->isChecked());
    EXPECT_EQ(child<QRadioButton>("OptNotPaid")->text(), QStringLiteral("Not Paid"));
    EXPECT_EQ(child<QRadioButton>("optPaid")->text(), QStringLiteral("Paid "));
    EXPECT_EQ(child<QRadioButton>("OptAll")->text(), QStringLiteral("All"));
    EXPECT_EQ(itemsOf(child<QListWidget>("lstDailyReport")), reportNames(ReportPeriod::Daily));
    // The number is pinned on its own: should the tab fill its list from reportNames() too, an
    // entry lost there would escape the comparison above.
    EXPECT_EQ(child<QListWidget>("lstDailyReport")->count(), 6);
    EXPECT_EQ(itemsOf(child<QListWidget>("lstMonthlyReport")), reportNames(ReportPeriod::Monthly));
    EXPECT_EQ(child<QPushButton>("cmdViewPrtDaily")->text(), QStringLiteral("View Report"));
    EXPECT_EQ(child<QPushButton>("cmdViewPrtMonthly")->text(), QStringLiteral("View Report"));
    EXPECT_FALSE(child<QPushButton>("cmdPurge")->isEnabled()); // nobody has logged in
}

// One report to view: the zero-based row in the named list, the filter button to click, and what
// the window of that layout must then show. The caption is the window's title bar, the title is
// the heading inside the report.
struct ViewCase {
    const char *name;
    const char *list;
    const char *button;
    int row;
    const char *paidOption;
    ReportLayoutId layout;
    const char *windowName;
    const char *caption;
    const char *title;
};

class ReportsTabViewTest : public ReportsTabTest, public testing::WithParamInterface<ViewCase>
{
};

TEST_P(ReportsTabViewTest, ViewReportShowsTheReportInItsLayoutsWindow)
{
    const ViewCase &c = GetParam();
    choosePaidFilter(c.paidOption);
    child<QListWidget>(c.list)->setCurrentRow(c.row);
    view(c.button);

    // Windows are looked up by layout, so a report shown in the wrong layout leaves null here.
    ReportWindow *window = m_tab->reportWindow(c.layout);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QLatin1String(c.windowName));
    EXPECT_EQ(window->windowTitle(), QLatin1String(c.caption));
    ASSERT_NE(window->report(), nullptr);
    EXPECT_EQ(window->report()->title, QLatin1String(c.title));
    EXPECT_TRUE(window->text().contains(QLatin1String(c.title)));
}

// The filter shows in the report's title but not in the caption: OptNotPaid gives a title starting
// with "NOT PAID", OptAll one starting with "ALL", and optPaid only a leading blank. The monthly
// case uses the same calendar day, of which just "July 2026" remains. Blanks inside the texts are
// compared too.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReportsTabViewTest,
    testing::Values(
        ViewCase{"DailyPerComputerNotPaid", "lstDailyReport", "cmdViewPrtDaily", 0, "OptNotPaid",
                 ReportLayoutId::PrtDay, "frmPrtDay",
                 "Income Per Computer - PC INCOME FOR THE DAY Wednesday, July 15, 2026",
                 "NOT PAID  PC INCOME FOR THE DAY Wednesday, July 15, 2026"},
        ViewCase{"DailyCashCount", "lstDailyReport", "cmdViewPrtDaily", 4, "optPaid",
                 ReportLayoutId::PrtCash, "frmPrtCash",
                 "Cash Count - CASH COUNT PER ADMIN  FOR Wednesday, July 15, 2026",
                 " CASH COUNT PER ADMIN FOR Wednesday, July 15, 2026"},
        ViewCase{"MonthlyOtherIncomeAll", "lstMonthlyReport", "cmdViewPrtMonthly", 2, "OptAll",
                 ReportLayoutId::PrtOthersAdmin, "frmPrtOthersAdmin",
                 "Other Income - OTHER INCOME PER ADMIN  FOR July 2026",
                 "ALL  OTHER INCOME PER ADMIN FOR July 2026"}),
    [](const testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

TEST_F(ReportsTabTest, WithoutASelectedEntryViewReportDoesNothing)
{
    child<QPushButton>("cmdViewPrtDaily")->click();
    child<QPushButton>("cmdViewPrtMonthly")->click();
    // reportWindow() gives null for a layout that has not been shown, so these four checks
    // together prove that neither button opened one.
    for (const ReportLayoutId layout : {ReportLayoutId::PrtDay, ReportLayoutId::PrtAdmin,
                                        ReportLayoutId::PrtOthersAdmin, ReportLayoutId::PrtCash})
        EXPECT_EQ(m_tab->reportWindow(layout), nullptr);
}

TEST_F(ReportsTabTest, ADoubleClickViewsTheEntry)
{
    // The tab has to be shown first, so that the list is laid out and the item has a real place to
    // click.
    m_tab->show();
    auto *list = child<QListWidget>("lstDailyReport");
    QListWidgetItem *item = list->item(1);
    const QPoint centre = list->visualItemRect(item).center();
    // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_tab->isReading(); }, 30000));

    ReportWindow *window = m_tab->reportWindow(ReportLayoutId::PrtAdmin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Income Per Administrator - PC INCOME ADMIN FOR  Wednesday, July 15, 2026"));
}

TEST_F(ReportsTabTest, ViewingAgainReusesTheWindowWithFreshTitleAndRows)
{
    auto *list = child<QListWidget>("lstDailyReport");
    list->setCurrentRow(0);
    view("cmdViewPrtDaily");
    ReportWindow *first = m_tab->reportWindow(ReportLayoutId::PrtDay);
    ASSERT_NE(first, nullptr);

    // The same day a year earlier is a Tuesday, so an old title left in place would be noticed.
    child<QCalendarWidget>("RptCalendar")->setSelectedDate(QDate(2025, 7, 15));
    choosePaidFilter("OptAll");
    view("cmdViewPrtDaily");

    // The same pointer means that the layout's window was filled again, not replaced by a second
    // one.
    EXPECT_EQ(m_tab->reportWindow(ReportLayoutId::PrtDay), first);
    EXPECT_EQ(first->windowTitle(),
              QStringLiteral("Income Per Computer - PC INCOME FOR THE DAY Tuesday, July 15, 2025"));
    const QString text = first->text();
    EXPECT_TRUE(text.contains(QStringLiteral("ALL PC INCOME FOR THE DAY Tuesday, July 15, 2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("Php21.00"))); // the one usage of that day
    EXPECT_FALSE(text.contains(QStringLiteral("45.75")));
}

TEST_F(ReportsTabTest, TheReportWindowSavesWhatItShowsAsPdf)
{
    child<QListWidget>("lstDailyReport")->setCurrentRow(0);
    view("cmdViewPrtDaily");
    ReportWindow *window = m_tab->reportWindow(ReportLayoutId::PrtDay);
    ASSERT_NE(window, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // savePdf() returns while the window is still busy, so the file may be looked at only after
    // the wait.
    const auto save = [window](const QString &path) {
        window->savePdf(path);
        EXPECT_TRUE(window->isBusy());
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isBusy(); }, 30000));
    };
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    save(path);
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_TRUE(m_console.prompter.messages().isEmpty());

    // The folder does not exist, so this save has to fail. No message was there before it, so the
    // single one found belongs to this failure.
    save(QStringLiteral("/nonexistent-folder/report.pdf"));
    ASSERT_EQ(m_console.prompter.messages().size(), 1);
    EXPECT_EQ(m_console.prompter.messages().first().title, QStringLiteral("Save as PDF"));
}

// The window draws one page at a time, the pages of the printed report.
TEST_F(ReportsTabTest, TheWindowShowsThePagesOfThePrintedReportOneAtATime)
{
    income::fillBusyDay(m_console.cafe.db());
    child<QCalendarWidget>("RptCalendar")->setSelectedDate(income::BUSY_DAY);
    choosePaidFilter("optPaid");
    child<QListWidget>("lstDailyReport")->setCurrentRow(0);
    view("cmdViewPrtDaily");
    ReportWindow *window = m_tab->reportWindow(ReportLayoutId::PrtDay);
    ASSERT_NE(window, nullptr);
    ReportPageView *pages = window->pageView();
    const int count = pages->pageCount();
    // The steps below need a second page to turn to.
    ASSERT_GT(count, 1);
    EXPECT_EQ(pages->currentPage(), 0);
    const QImage first = pages->pageImage();
    pages->nextPage();
    // Pages are counted from 0 in the view but from 1 on the label, so page 1 reads "Page 2".
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblReportPageNumber"))->text(),
              QStringLiteral("Page 2 of %1").arg(count));
    EXPECT_NE(pages->pageImage(), first);
    // A page past the end is held to the last one: with 3 pages, showPage(8) lands on page 2.
    pages->showPage(count + 5);
    EXPECT_EQ(pages->currentPage(), count - 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    window->savePdf(path);
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isBusy(); }, 30000));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Counts the page objects in the file. The [^s] leaves out "/Type /Pages", the node that holds
    // them, which would make the count too high.
    static const QRegularExpression PAGE(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(pdf.readAll()).count(PAGE), count);
}

TEST_F(ReportsTabTest, AReportCancelledWhileItIsReadShowsNoWindow)
{
    child<QListWidget>("lstDailyReport")->setCurrentRow(0);
    // Clicked directly, because view() would wait until the reading is over and leave nothing to
    // cancel.
    child<QPushButton>("cmdViewPrtDaily")->click();
    ASSERT_TRUE(m_tab->isReading());
    auto *progress = m_tab->findChild<QProgressDialog *>(QStringLiteral("dlgReportProgress"));
    ASSERT_NE(progress, nullptr);
    QPushButton *cancel = nullptr;
    for (QPushButton *button : progress->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_tab->isReading(); }, 30000));
    // Cancelling is the user's choice and not an error, so neither a window nor a message may
    // follow.
    EXPECT_EQ(m_tab->reportWindow(ReportLayoutId::PrtDay), nullptr);
    EXPECT_TRUE(m_console.prompter.messages().isEmpty());
    // The dialog may go a little later than the reading ends, so its removal is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_tab->findChild<QProgressDialog *>() == nullptr; }, 30000));
}

TEST_F(ReportsTabTest, AReportThatCannotBeReadIsReportedAndShowsNoWindow)
{
    // Row 4 is the cash count, which can no longer be read once this table is gone.
    ASSERT_TRUE(runStatement(m_console.cafe.db(), QStringLiteral("DROP TABLE CASH")));
    child<QListWidget>("lstDailyReport")->setCurrentRow(4);
    view("cmdViewPrtDaily");
    EXPECT_EQ(m_tab->reportWindow(ReportLayoutId::PrtCash), nullptr);
    ASSERT_EQ(m_console.prompter.messages().size(), 1);
    EXPECT_EQ(m_console.prompter.messages().first().icon, Prompter::Icon::Critical);
}

TEST_F(ReportsTabTest, OnlyTheChiefAdministratorMayPurgeAndThePurgeTakesTheCalendarsMonth)
{
    auto *purge = child<QPushButton>("cmdPurge");
    m_tab->applyRights(ConsoleRights(AdminRank::Other), InventoryUse::None);
    EXPECT_FALSE(purge->isEnabled());
    m_tab->applyRights(ConsoleRights(AdminRank::Chief), InventoryUse::None);
    ASSERT_TRUE(purge->isEnabled());

    // June differs from the clock's July, so the logged month 6 can only come from the calendar.
    child<QCalendarWidget>("RptCalendar")->setSelectedDate(QDate(2026, 6, 10));
    // The answer must be ready before the click, since the purge asks its question while the click
    // is handled.
    m_console.prompter.scriptAnswer(Prompter::Answer::Yes);
    purge->click();

    ASSERT_FALSE(m_console.log.entries().isEmpty());
    EXPECT_EQ(m_console.log.entries().first().message,
              QStringLiteral("Accounting database purge month -> 6"));
    auto remaining = runQuery(m_console.cafe.db(),
                              QStringLiteral("SELECT COUNT(*) FROM ACCOUNTING WHERE START LIKE ?"),
                              {QStringLiteral("2026-06-%")});
    ASSERT_TRUE(remaining && remaining->next());
    EXPECT_EQ(remaining->value(0).toInt(), 0);
}

} // namespace
