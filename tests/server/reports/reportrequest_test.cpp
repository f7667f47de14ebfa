#include "server/reports/reportrequest.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

// Titles contain the names of days and months, so the locale is fixed rather than taken from the
// machine.
const QLocale US(QLocale::English, QLocale::UnitedStates);

// Builds the bounds in local time, the default of this QDateTime constructor.
QDateTime midnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

struct RequestCase {
    const char *name;
    ReportPeriod period;
    int index;
    // The filter as chosen by the user; rowsPaid below is the one that must reach the rows. They
    // differ for the cash count, where Paid is chosen and All is expected.
    PaidFilter paid;
    // A daily report covers this day, a monthly one the whole month around it.
    QDate calendar;
    ReportLayoutId layout;
    // The printed heading, which starts with the paid filter's word, except for the cash count.
    const char *title;
    // Starts with the kind of report instead and does not mention the paid filter.
    const char *caption;
    PaidFilter rowsPaid;
    Membership members;
    QDateTime from;
    // The midnight after the last day covered: 16 July for a report on 15 July, 1 August for one
    // on July.
    QDateTime until;
};

class ReportRequestTest : public testing::TestWithParam<RequestCase>
{
};

TEST_P(ReportRequestTest, TitleCaptionAndRowsFollowTheListEntryFilterAndCalendar)
{
    const RequestCase &c = GetParam();
    const std::optional<ReportRequest> request = reportRequest(c.period, c.index, c.paid, c.calendar, US);
    // Fatal, because the lines below dereference the request.
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->layout, c.layout);
    // Compared character by character, so double and leading blanks in the table count.
    EXPECT_EQ(request->title, QLatin1String(c.title));
    EXPECT_EQ(request->caption, QLatin1String(c.caption));
    EXPECT_EQ(request->filter.paid, c.rowsPaid);
    EXPECT_EQ(request->filter.members, c.members);
    EXPECT_EQ(request->filter.from, c.from);
    EXPECT_EQ(request->filter.until, c.until);
}

using L = ReportLayoutId;
using P = PaidFilter;
using M = Membership;
const QDate JULY_15(2026, 7, 15);
// A day in mid-month, which shows that the monthly range starts on the 1st and not on the chosen
// day.
const QDate JULY_2003(2003, 7, 15);

// The blanks vary between entries and are part of the expected texts: "ALL PC INCOME FOR THE DAY"
// has one after the filter word, "NOT PAID  PC INCOME FOR THE DAY" has two, and the cash count
// title begins with one. The last case crosses a year: 31 December 2026 gives the range from 1
// December 2026 to 1 January 2027. Daily entry 5 and monthly entry 1 both use the PrtDay layout
// and differ from entry 0 by admitting non-members alone.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReportRequestTest,
    testing::Values(
        RequestCase{"DailyPerComputerNotPaid", ReportPeriod::Daily, 0, P::NotPaid, JULY_15, L::PrtDay,
                    "NOT PAID  PC INCOME FOR THE DAY Wednesday, July 15, 2026",
                    "Income Per Computer - PC INCOME FOR THE DAY Wednesday, July 15, 2026",
                    P::NotPaid, M::Everyone, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyPerComputerAllJoinsTheWord", ReportPeriod::Daily, 0, P::All, JULY_15,
                    L::PrtDay, "ALL PC INCOME FOR THE DAY Wednesday, July 15, 2026",
                    "Income Per Computer - PC INCOME FOR THE DAY Wednesday, July 15, 2026", P::All,
                    M::Everyone, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyPerAdminAll", ReportPeriod::Daily, 1, P::All, JULY_15, L::PrtAdmin,
                    "ALL  PC INCOME ADMIN FOR  Wednesday, July 15, 2026",
                    "Income Per Administrator - PC INCOME ADMIN FOR  Wednesday, July 15, 2026",
                    P::All, M::Everyone, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyNonMemberPerAdminPaid", ReportPeriod::Daily, 2, P::Paid, JULY_15,
                    L::PrtAdmin, "PAID  PC INCOME ADMIN/NON MEMBER FOR Wednesday, July 15, 2026",
                    "Income Per Administrator - PC INCOME ADMIN/NON MEMBER  FOR Wednesday, July 15, 2026",
                    P::Paid, M::NonMembersOnly, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyOtherIncomeAll", ReportPeriod::Daily, 3, P::All, JULY_15,
                    L::PrtOthersAdmin, "ALL  OTHER INCOME PER ADMIN FOR Wednesday, July 15, 2026",
                    "Other Income - OTHER INCOME PER ADMIN  FOR Wednesday, July 15, 2026", P::All,
                    M::Everyone, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyCashCountIgnoresThePaidFilter", ReportPeriod::Daily, 4, P::Paid, JULY_15,
                    L::PrtCash, " CASH COUNT PER ADMIN FOR Wednesday, July 15, 2026",
                    "Cash Count - CASH COUNT PER ADMIN  FOR Wednesday, July 15, 2026", P::All,
                    M::Everyone, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"DailyNonMemberPerComputerAll", ReportPeriod::Daily, 5, P::All, JULY_15,
                    L::PrtDay, "ALL PC INCOME PER PC/NON MEMBER FOR Wednesday, July 15, 2026",
                    "Income Per Computer - PC INCOME PER PC/NON MEMBER FOR Wednesday, July 15, 2026",
                    P::All, M::NonMembersOnly, midnight(2026, 7, 15), midnight(2026, 7, 16)},
        RequestCase{"MonthlyPerComputerAll", ReportPeriod::Monthly, 0, P::All, JULY_2003, L::PrtDay,
                    "ALL PC INCOME FOR July 2003", "Income Per Computer -PC INCOME FOR July 2003",
                    P::All, M::Everyone, midnight(2003, 7, 1), midnight(2003, 8, 1)},
        RequestCase{"MonthlyNonMemberIsPerComputer", ReportPeriod::Monthly, 1, P::NotPaid,
                    JULY_2003, L::PrtDay, "NOT PAID  PC INCOME NON MEMBER FOR July 2003",
                    "Income Per Computer - PC INCOME NON MEMBER FOR July 2003", P::NotPaid,
                    M::NonMembersOnly, midnight(2003, 7, 1), midnight(2003, 8, 1)},
        RequestCase{"MonthlyOtherIncomeEndsAtTheYearsEnd", ReportPeriod::Monthly, 2, P::Paid,
                    QDate(2026, 12, 31), L::PrtOthersAdmin,
                    "PAID  OTHER INCOME PER ADMIN FOR December 2026",
                    "Other Income - OTHER INCOME PER ADMIN  FOR December 2026", P::Paid,
                    M::Everyone, midnight(2026, 12, 1), midnight(2027, 1, 1)}),
    [](const testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

// Valid indexes run from 0 to 5 for daily and from 0 to 2 for monthly reports; the test takes the
// first value beyond each end, and -1 for the daily list.
TEST(ReportRequest, AnEntryOffTheListGivesNoReport)
{
    EXPECT_FALSE(reportRequest(ReportPeriod::Daily, -1, PaidFilter::All, JULY_15, US));
    EXPECT_FALSE(reportRequest(ReportPeriod::Daily, 6, PaidFilter::All, JULY_15, US));
    EXPECT_FALSE(reportRequest(ReportPeriod::Monthly, 3, PaidFilter::All, JULY_15, US));
}

// The position of a name is the index that reportRequest() expects, so reordering one without the
// other would open a different report than the one picked.
TEST(ReportRequest, ListsHoldTheirEntriesInIndexOrder)
{
    EXPECT_EQ(reportNames(ReportPeriod::Daily),
              QStringList({QStringLiteral("All Income Per Computer"), QStringLiteral("All Income Per Admin"),
                           QStringLiteral("Income None Member Per Admin"), QStringLiteral("Other Income"),
                           QStringLiteral("Cash Count"), QStringLiteral("Income None Member Per Computer")}));
    EXPECT_EQ(reportNames(ReportPeriod::Monthly),
              QStringList({QStringLiteral("All Income Per Computer"),
                           QStringLiteral("Income None Member Per Admin"), QStringLiteral("Other Income")}));
}

} // namespace
