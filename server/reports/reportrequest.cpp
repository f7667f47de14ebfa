/*
 * Turns a choice from one of two fixed lists into what a report is run and shown with: layout,
 * filter, title and caption. Both public functions reach the lists through entriesOf, so a name's
 * place in reportNames is the index that reportRequest expects. The texts are put together by
 * plain joining, which is why the spaces inside the phrases count.
 */
#include "server/reports/reportrequest.h"

#include <array>
#include <span>

namespace kuv {

namespace {

// Whether the paid filter applies, and how the title calls "All" (some titles run the word
// into the phrase that follows).
enum class PaidTitle { AllJoined, AllSpaced, NotFiltered };

// The phrases carry their own leading and trailing spaces, since nothing is put between the parts.
// A caption phrase may differ from the title phrase by a space.
struct ReportEntry {
    const char *name;
    ReportLayoutId layout;
    Membership members;
    PaidTitle paidTitle;
    const char *titlePhrase;
    const char *captionPhrase;
};

using L = ReportLayoutId;
using M = Membership;
using P = PaidTitle;

// The order is part of the interface: moving an entry changes which report an index picks.
constexpr std::array DAILY_REPORTS = {
    ReportEntry{"All Income Per Computer", L::PrtDay, M::Everyone, P::AllJoined,
                " PC INCOME FOR THE DAY ", " PC INCOME FOR THE DAY "},
    ReportEntry{"All Income Per Admin", L::PrtAdmin, M::Everyone, P::AllSpaced,
                " PC INCOME ADMIN FOR  ", " PC INCOME ADMIN FOR  "},
    ReportEntry{"Income None Member Per Admin", L::PrtAdmin, M::NonMembersOnly, P::AllSpaced,
                " PC INCOME ADMIN/NON MEMBER FOR ", " PC INCOME ADMIN/NON MEMBER  FOR "},
    ReportEntry{"Other Income", L::PrtOthersAdmin, M::Everyone, P::AllSpaced,
                " OTHER INCOME PER ADMIN FOR ", " OTHER INCOME PER ADMIN  FOR "},
    ReportEntry{"Cash Count", L::PrtCash, M::Everyone, P::NotFiltered,
                " CASH COUNT PER ADMIN FOR ", " CASH COUNT PER ADMIN  FOR "},
    ReportEntry{"Income None Member Per Computer", L::PrtDay, M::NonMembersOnly, P::AllJoined,
                " PC INCOME PER PC/NON MEMBER FOR ", " PC INCOME PER PC/NON MEMBER FOR "},
};

// NOTE: the monthly "Income None Member Per Admin" is grouped per station; its title says so.
constexpr std::array MONTHLY_REPORTS = {
    ReportEntry{"All Income Per Computer", L::PrtDay, M::Everyone, P::AllSpaced,
                "PC INCOME FOR ", "PC INCOME FOR "},
    ReportEntry{"Income None Member Per Admin", L::PrtDay, M::NonMembersOnly, P::AllSpaced,
                " PC INCOME NON MEMBER FOR ", " PC INCOME NON MEMBER FOR "},
    ReportEntry{"Other Income", L::PrtOthersAdmin, M::Everyone, P::AllSpaced,
                " OTHER INCOME PER ADMIN FOR ", " OTHER INCOME PER ADMIN  FOR "},
};

// The lists differ in length (6 and 3), so they are handed out as a span; it stays valid because
// both arrays are static.
std::span<const ReportEntry> entriesOf(ReportPeriod period)
{
    if (period == ReportPeriod::Daily)
        return DAILY_REPORTS;
    return MONTHLY_REPORTS;
}

// The first word of a title. "ALL" before " PC INCOME FOR THE DAY " leaves one space between them,
// and so does "ALL " before the monthly "PC INCOME FOR ".
QString paidWord(PaidTitle title, PaidFilter paid)
{
    if (title == PaidTitle::NotFiltered)
        return {};
    switch (paid) {
    case PaidFilter::Paid:
        return QStringLiteral("PAID ");
    case PaidFilter::NotPaid:
        return QStringLiteral("NOT PAID ");
    case PaidFilter::All:
        break;
    }
    return title == PaidTitle::AllJoined ? QStringLiteral("ALL") : QStringLiteral("ALL ");
}

QString periodText(ReportPeriod period, const QDate &date, const QLocale &locale)
{
    if (period == ReportPeriod::Daily)
        return locale.toString(date, QLocale::LongFormat);
    // The day is dropped, so every date of a month gives the same text.
    return locale.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ')
        + QString::number(date.year());
}

} // namespace

QStringList reportNames(ReportPeriod period)
{
    QStringList names;
    for (const ReportEntry &entry : entriesOf(period))
        names.append(QLatin1String(entry.name));
    return names;
}

std::optional<ReportRequest> reportRequest(ReportPeriod period, int index, PaidFilter paid,
                                           const QDate &date, const QLocale &locale)
{
    const std::span<const ReportEntry> entries = entriesOf(period);
    // Index 3 is an entry of the daily list but is already off the monthly one, whose last is 2.
    if (index < 0 || std::size_t(index) >= entries.size())
        return std::nullopt;
    const ReportEntry &entry = entries[std::size_t(index)];

    ReportRequest request;
    request.layout = entry.layout;
    request.filter = period == ReportPeriod::Daily ? ReportFilter::dayOf(date)
                                                   : ReportFilter::monthOf(date);
    // For a report without paid filter the caller's choice is overridden, so that the rows agree
    // with a title that says nothing of payment.
    request.filter.paid = entry.paidTitle == PaidTitle::NotFiltered ? PaidFilter::All : paid;
    request.filter.members = entry.members;

    const QString when = periodText(period, date, locale);
    request.title = paidWord(entry.paidTitle, paid) + QLatin1String(entry.titlePhrase) + when;
    // The caption starts with the layout's own text and leaves out the paid word, so the paid
    // choice shows in the title alone.
    request.caption = reportDefinition(entry.layout).ownCaption
        + QLatin1String(entry.captionPhrase) + when;
    return request;
}

} // namespace kuv
