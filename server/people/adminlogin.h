#pragma once

#include "server/core/consolerights.h"

#include "server/people/administratorsview.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kuv {

class ActivityLog;
class FailureBudget;
struct ConsoleSession;

enum class LoginOutcome { Matched, Refused };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Refused;
    // The user name as typed, spaces included: what the log line and the console's user
    // label show.
    QString userName;
    // The rights of the typed name, whether or not it matched.
    ConsoleRights rights;
    // Why USERS could not be read, or why a clear-text password could not be rewritten.
    QString error;
    // How long the refusal is held past the failure budget (ms); 0 for a match.
    int holdMs = 0;

    bool matched() const { return outcome == LoginOutcome::Matched; }
};


// The console login: checks a typed name and password against USERS, re-opens the
// administrators' view for the typed name and logs the attempt.
//
// Name and password are compared trimmed and exactly, letter case included; the rights
// follow the chief administrator test, which ignores letter case, so a USERS row "Admin"
// logs in only as "Admin" yet gets the chief's rights. A row still holding a clear-text
// password from an older release is rewritten as a hash at its first matching login.
class AdminLogin
{
public:
    static inline const QString LOG_PREFIX = QStringLiteral("Login -> ");
    // A refused attempt has a line of its own, so the log tells who got in.
    static inline const QString FAILED_LOG_PREFIX = QStringLiteral("Login failed -> ");

    // The console's own address in the failure budget.
    static inline const QString CONSOLE_ADDRESS = QStringLiteral("console");

    AdminLogin(AdministratorsView &view, ActivityLog &log, ConsoleSession &session);

    // A refused attempt counts against `budget` (the café's, shared with every other door),
    // and past it the off-the-loop attempt's result is held back; null: nothing counted.
    void setFailureBudget(FailureBudget *budget) { m_failures = budget; }

    // Every attempt re-opens the view (every administrator for the chief, else only the rows
    // named exactly as the typed name trimmed) with its first row current, and logs
    // "Login -> " + the typed name. Only a matching attempt changes who is logged in: a
    // failed one leaves the console's user name as it was, so records written meanwhile
    // never carry a name that did not log in.
    LoginResult attempt(const QString &typedName, const QString &typedPassword);

    // The same attempt with the password checked on a worker, so the console goes on
    // meanwhile: USERS is read now, and `done` gets the result on `receiver`'s thread once the
    // check is back (never once `receiver` is gone).
    void attemptOffTheEventLoop(const QString &typedName, const QString &typedPassword,
                                QObject *receiver, std::function<void(const LoginResult &)> done);

private:
    // Which administrator the password verifies against, and a hash of it when that row still
    // holds clear text. Pure: safe on any thread.
    struct Verdict {
        std::optional<AdministratorRow> matched;
        QString rehash;
    };
    static Verdict check(const QList<AdministratorRow> &rows, const QString &typedName,
                         const QString &typedPassword);
    // The rest of an attempt once its password is checked (nothing: USERS could not be read).
    LoginResult conclude(const QString &typedName, const std::optional<Verdict> &verdict,
                         const QString &readError);

    AdministratorsView &m_view;
    ActivityLog &m_log;
    ConsoleSession &m_session;
    FailureBudget *m_failures = nullptr;
};

} // namespace kuv

Q_DECLARE_METATYPE(kuv::LoginResult)
