#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

class Clock;

namespace kuv {

// The logins of the administration pages and the API. A login opens a session known by a
// random id, which the browser keeps in the cookie `kuv_session`, and a second random
// token that every change must carry in the header X-CSRF-Token. A session ends after
// idleSeconds without a request, when it is closed, and with the program (they live in
// memory only).
class ApiSessions
{
public:
    static constexpr qint64 IDLE_SECONDS = 20 * 60;
    // Tests shorten the idle limit with this environment variable (seconds), read at start.
    static constexpr const char *IDLE_VARIABLE = "KUV_WEB_SESSION_IDLE_SECONDS";

    struct Session {
        QString user;
        QByteArray csrf;
        QDateTime lastUse;
    };

    explicit ApiSessions(const Clock &clock);

    // The new session's id.
    QByteArray open(const QString &user);
    // The live session of `id`, kept alive; nullptr for none.
    const Session *resume(const QByteArray &id);
    void close(const QByteArray &id);
    qint64 idleSeconds() const { return m_idleSeconds; }

    static QByteArray randomToken();

private:
    void dropIdle();

    const Clock &m_clock;
    qint64 m_idleSeconds = IDLE_SECONDS;
    QHash<QByteArray, Session> m_sessions;
};

} // namespace kuv
