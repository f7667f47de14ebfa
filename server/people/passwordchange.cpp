#include "server/people/passwordchange.h"

#include "server/core/activitylog.h"
#include "server/core/prompter.h"
#include "server/people/administratorsview.h"
#include "server/people/peoplelog.h"

PasswordChange::PasswordChange(AdministratorsView &view, Prompter &prompter, ActivityLog *log)
    : m_view(view)
    , m_prompter(prompter)
    , m_log(log)
{
}

PasswordChangeOutcome PasswordChange::confirm(const QString &firstEntry,
                                              const QString &confirmation)
{
    m_lastError.clear();
    if (firstEntry.trimmed() != confirmation.trimmed()) {
        // An unattended server gives up rather than waiting for another try.
        const Prompter::Answer answer =
            m_prompter.ask(MISMATCH_TEXT, MISMATCH_TITLE, Prompter::Icon::Plain,
                           Prompter::Buttons::YesNo, Prompter::Answer::No);
        return answer == Prompter::Answer::Yes ? PasswordChangeOutcome::TryAgain
                                               : PasswordChangeOutcome::Abandoned;
    }
    const int row = m_view.currentRow();
    if (!m_view.writePassword(row, confirmation, &m_lastError)) {
        qCWarning(lcPeople) << "password not changed:" << m_lastError;
        return PasswordChangeOutcome::NotWritten;
    }
    if (m_log && row >= 0 && row < m_view.rows().size())
        m_log->LogWindow(QStringLiteral("Password changed -> ") + m_view.rows().at(row).userName);
    return PasswordChangeOutcome::Changed;
}
