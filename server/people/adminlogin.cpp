#include "server/people/adminlogin.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/people/administratorsview.h"
#include "server/people/peoplelog.h"

AdminLogin::AdminLogin(AdministratorsView &view, ActivityLog &log, ConsoleSession &session)
    : m_view(view)
    , m_log(log)
    , m_session(session)
{
}

LoginResult AdminLogin::attempt(const QString &typedName, const QString &typedPassword)
{
    LoginResult result;
    result.userName = typedName;
    result.rights = ConsoleRights::forUserName(typedName);

    if (m_view.openEveryone(&result.error)) {
        if (const auto row = m_view.findMatch(typedName, typedPassword)) {
            result.outcome = LoginOutcome::Matched;
            if (m_view.holdsClearText(*row) && !m_view.writePassword(*row, typedPassword, &result.error))
                qCWarning(lcPeople) << "clear-text password left unhashed:" << result.error;
        }
    } else {
        qCWarning(lcPeople) << "administrators cannot be read:" << result.error;
    }

    QString ownRowError;
    if (!result.rights.isChief() && !m_view.openOwnRow(typedName.trimmed(), &ownRowError))
        qCWarning(lcPeople) << "administrator cannot be read:" << ownRowError;

    m_log.LogWindow((result.matched() ? LOG_PREFIX : FAILED_LOG_PREFIX) + typedName);
    if (result.matched())
        m_session.userName = typedName;
    return result;
}
