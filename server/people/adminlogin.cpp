/*
 * Runs a console login in three steps: open every administrator in the view, check the typed
 * password against those rows, then conclude. One entry point does this in a single call; the
 * other sends the check to a worker and concludes when it returns. Both share check and conclude,
 * so they differ only in where the check runs and in whether a refusal is held back.
 */
#include "server/people/adminlogin.h"

#include "common/passwordhash.h"
#include "server/core/activitylog.h"
#include "server/core/hashworkers.h"
#include "server/core/servercontext.h"
#include "server/people/administratorpasswords.h"
#include "server/people/administratorsview.h"
#include "server/people/failurebudget.h"
#include "server/people/peoplelog.h"

#include <QTimer>

namespace kuv {

AdminLogin::AdminLogin(AdministratorsView &view, ActivityLog &log, ConsoleSession &session)
    : m_view(view)
    , m_log(log)
    , m_session(session)
{
}

LoginResult AdminLogin::attempt(const QString &typedName, const QString &typedPassword)
{
    QString error;
    // Every row is opened, even for an ordinary user, because check compares trimmed names: a
    // stored " ann" matches a typed "ann", which an exact query would miss.
    if (!m_view.openEveryone(&error))
        return conclude(typedName, std::nullopt, error);
    return conclude(typedName, check(m_view.rows(), typedName, typedPassword), QString());
}

void AdminLogin::attemptOffTheEventLoop(const QString &typedName, const QString &typedPassword,
                                        QObject *receiver, std::function<void(const LoginResult &)> done)
{
    QString error;
    if (!m_view.openEveryone(&error)) {
        done(conclude(typedName, std::nullopt, error));
        return;
    }
    // The worker gets its own copy of the rows, so opening the view again meanwhile does not
    // change what it checks.
    HashWorkers::run<Verdict>(
        receiver,
        [rows = m_view.rows(), typedName, typedPassword] { return check(rows, typedName, typedPassword); },
        [this, receiver, typedName, done = std::move(done)](const Verdict &verdict) {
            const LoginResult result = conclude(typedName, verdict, QString());
            if (result.holdMs <= 0)
                return done(result);
            // The timer delays only the answer and leaves the event loop running; it is dropped if
            // the receiver is destroyed first.
            QTimer::singleShot(result.holdMs, receiver, [done, result] { done(result); });
        });
}

AdminLogin::Verdict AdminLogin::check(const QList<AdministratorRow> &rows, const QString &typedName,
                                      const QString &typedPassword)
{
    Verdict verdict;
    const std::optional<int> row = AdministratorPasswords::findMatch(rows, typedName, typedPassword);
    if (!row)
        return verdict;
    verdict.matched = rows.at(*row);
    // Hashing belongs here and not in conclude, so that it stays on the worker.
    if (AdministratorPasswords::holdsClearText(rows.at(*row)))
        verdict.rehash = hashPassword(typedPassword.trimmed());
    return verdict;
}

LoginResult AdminLogin::conclude(const QString &typedName, const std::optional<Verdict> &verdict,
                                 const QString &readError)
{
    LoginResult result;
    result.userName = typedName;
    result.rights = ConsoleRights::forUserName(typedName);
    result.error = readError;

    if (!verdict) {
        qCWarning(lcPeople) << "administrators cannot be read:" << result.error;
    } else if (verdict->matched) {
        result.outcome = LoginOutcome::Matched;
        // This has to come before openOwnRow below, since writePasswordHash looks for the row in
        // the list the view holds now. If it fails, the login still counts as matched and only the
        // error is set.
        if (!verdict->rehash.isEmpty()
            && !m_view.writePasswordHash(*verdict->matched, verdict->rehash, &result.error))
            qCWarning(lcPeople) << "clear-text password left unhashed:" << result.error;
    }

    QString ownRowError;
    // Refused attempts re-open the view as well; for the chief it keeps the full list.
    if (!result.rights.isChief() && !m_view.openOwnRow(typedName.trimmed(), &ownRowError))
        qCWarning(lcPeople) << "administrator cannot be read:" << ownRowError;

    m_log.LogWindow((result.matched() ? LOG_PREFIX : FAILED_LOG_PREFIX) + typedName);
    // Without a verdict USERS could not be read, and such an attempt is not counted as a failure.
    if (!result.matched() && verdict && m_failures)
        result.holdMs = m_failures->fail(FailureBudget::keysFor(CONSOLE_ADDRESS, typedName));
    if (result.matched())
        m_session.userName = typedName;
    return result;
}

} // namespace kuv
