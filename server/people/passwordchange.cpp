/*
 * Turns a new password typed twice into a single outcome: the entries are compared, the password
 * is written through the administrators' view, and a stored change is logged. Both entry points
 * start with mismatch() and finish in written(); one passes the plain text to the view, the other
 * hashes it on a worker first and passes the hash. They share m_lastError, which each attempt
 * clears at its start.
 */
#include "server/people/passwordchange.h"

#include "common/passwordhash.h"
#include "server/core/activitylog.h"
#include "server/core/hashworkers.h"
#include "server/core/prompter.h"
#include "server/people/administratorsview.h"
#include "server/people/peoplelog.h"

namespace kuv {

PasswordChange::PasswordChange(AdministratorsView &view, Prompter &prompter, ActivityLog *log)
    : m_view(view)
    , m_prompter(prompter)
    , m_log(log)
{
}

PasswordChangeOutcome PasswordChange::confirm(const QString &firstEntry,
                                              const QString &confirmation)
{
    if (const auto outcome = mismatch(firstEntry, confirmation))
        return *outcome;
    // The name is taken before the write, so the log line names the row this attempt started from.
    const int row = m_view.currentRow();
    const QString userName = row >= 0 && row < m_view.rows().size() ? m_view.rows().at(row).userName : QString();
    return written(m_view.writePassword(row, confirmation, &m_lastError), userName);
}

void PasswordChange::confirmOffTheEventLoop(const QString &firstEntry, const QString &confirmation,
                                            QObject *receiver,
                                            std::function<void(PasswordChangeOutcome)> done)
{
    if (const auto outcome = mismatch(firstEntry, confirmation)) {
        done(*outcome);
        return;
    }
    // With no valid row there is no record to copy below, so the view's own write call settles the
    // outcome at once.
    const int row = m_view.currentRow();
    if (row < 0 || row >= m_view.rows().size()) {
        done(written(m_view.writePassword(row, confirmation, &m_lastError), QString()));
        return;
    }
    // The record is captured by value because the current row can change while the worker hashes.
    // This object itself is captured by pointer and must still exist when the result arrives.
    HashWorkers::run<QString>(
        receiver, [plain = confirmation.trimmed()] { return hashPassword(plain); },
        [this, was = m_view.rows().at(row), done = std::move(done)](const QString &hash) {
            done(written(m_view.writePasswordHash(was, hash, &m_lastError), was.userName));
        });
}

std::optional<PasswordChangeOutcome> PasswordChange::mismatch(const QString &firstEntry,
                                                              const QString &confirmation)
{
    m_lastError.clear();
    // "abc " and "abc" match; "Abc" and "abc" do not.
    if (firstEntry.trimmed() == confirmation.trimmed())
        return std::nullopt;
    // An unattended server gives up rather than waiting for another try.
    const Prompter::Answer answer =
        m_prompter.ask(MISMATCH_TEXT, MISMATCH_TITLE, Prompter::Icon::Plain,
                       Prompter::Buttons::YesNo, Prompter::Answer::No);
    return answer == Prompter::Answer::Yes ? PasswordChangeOutcome::TryAgain
                                           : PasswordChangeOutcome::Abandoned;
}

PasswordChangeOutcome PasswordChange::written(bool ok, const QString &userName)
{
    if (!ok) {
        qCWarning(lcPeople) << "password not changed:" << m_lastError;
        return PasswordChangeOutcome::NotWritten;
    }
    if (m_log && !userName.isEmpty())
        m_log->LogWindow(QStringLiteral("Password changed -> ") + userName);
    return PasswordChangeOutcome::Changed;
}

} // namespace kuv
