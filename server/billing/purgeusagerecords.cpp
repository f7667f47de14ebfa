#include "server/billing/purgeusagerecords.h"

#include "common/clock.h"
#include "server/core/activitylog.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/core/reportfilter.h"

namespace kuv {

namespace {

bool isCurrentMonth(const QDate &calendar, const QDate &today)
{
    // The year counts too: in March, the March of an earlier year can still be purged.
    return calendar.year() == today.year() && calendar.month() == today.month();
}

// False, with *error set, when the month could not be deleted as a whole.
bool deleteMonth(const QSqlDatabase &cafe, const QDate &calendar, QString *error)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return false;
    }
    const ReportFilter month = ReportFilter::monthOf(calendar);
    // The upper bound is exclusive, so a record starting exactly at `until` is kept.
    if (!succeeded(runStatement(cafe, QStringLiteral("DELETE FROM ACCOUNTING WHERE START >= ? AND START < ?"),
                                {toDbDateTime(month.from), toDbDateTime(month.until)}), error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

} // namespace

PurgeOutcome purgeUsageRecords(ServerContext &context, const QDate &calendar)
{
    const Prompter::Answer answer = context.prompter->ask(
        PurgeTexts::QUESTION, PurgeTexts::TITLE, Prompter::Icon::Question,
        Prompter::Buttons::YesNo, Prompter::Answer::No);
    if (answer != Prompter::Answer::Yes)
        return PurgeOutcome::Declined;

    context.status->setText(PurgeTexts::PROGRESS);
    // This value stands when the month is the current one; the caller learns of it only from the
    // return value, as no message is shown.
    PurgeOutcome outcome = PurgeOutcome::CurrentMonthKept;
    if (!isCurrentMonth(calendar, context.clock->now().date())) {
        QString error;
        if (deleteMonth(context.cafe, calendar, &error)) {
            context.log->LogWindow(PurgeTexts::LOGGED + QString::number(calendar.month()));
            outcome = PurgeOutcome::Purged;
        } else {
            context.prompter->tell(PurgeTexts::FAILED + error, PurgeTexts::TITLE,
                                   Prompter::Icon::Critical);
            outcome = PurgeOutcome::Failed;
        }
    }
    // Every path after a Yes comes through here, so the progress text does not linger after a
    // failure.
    context.status->clear();
    return outcome;
}

} // namespace kuv
