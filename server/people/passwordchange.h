#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kuv {

class ActivityLog;
class AdministratorsView;
class Prompter;

enum class PasswordChangeOutcome {
    Changed,    // the new password is stored; the confirmation closes
    TryAgain,   // the entries differed and the operator wants another try
    Abandoned,  // the entries differed and the operator gave up; nothing written
    NotWritten, // no administrator selected, or the row could not be written
};

// Changing the password of the administrators' view's current row: the new password typed
// twice. The two entries are compared trimmed and exactly; the stored password is a hash of
// the trimmed text.
class PasswordChange
{
public:
    static inline const QString MISMATCH_TEXT = QStringLiteral("Password mismatch try again!");
    static inline const QString MISMATCH_TITLE = QStringLiteral("Password Mismatch");

    // A change that is stored is logged in `log`, when there is one.
    PasswordChange(AdministratorsView &view, Prompter &prompter, ActivityLog *log = nullptr);

    PasswordChangeOutcome confirm(const QString &firstEntry, const QString &confirmation);

    // The same with the new password hashed on a worker, so the console goes on meanwhile:
    // `done` gets the outcome on `receiver`'s thread, at once when nothing is to be hashed.
    void confirmOffTheEventLoop(const QString &firstEntry, const QString &confirmation,
                                QObject *receiver, std::function<void(PasswordChangeOutcome)> done);

    // Why the last NotWritten happened.
    QString lastError() const { return m_lastError; }

private:
    // The two entries' comparison; a mismatch asks whether to try again.
    std::optional<PasswordChangeOutcome> mismatch(const QString &firstEntry, const QString &confirmation);
    // The outcome of writing `userName`'s new password; a stored one is logged.
    PasswordChangeOutcome written(bool ok, const QString &userName);

    AdministratorsView &m_view;
    Prompter &m_prompter;
    ActivityLog *m_log = nullptr;
    QString m_lastError;
};

} // namespace kuv
