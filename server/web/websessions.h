#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

class Clock;

namespace kuv {

// The web console's logins. A successful login opens a session whose token, random and
// opaque, stands in the page's hidden "WEBPASSWORD" field instead of the password. A token
// is good only for its user and the browser address it was issued to, and only until it has
// been idle for IDLE_SECONDS; sessions live in memory and end with the program.
class WebSessions
{
public:
    static constexpr qint64 IDLE_SECONDS = 20 * 60;

    explicit WebSessions(const Clock &clock);

    QString open(const QString &user, const QString &address);
    // Whether token is a live session of user at address; a live one is kept alive.
    bool resume(const QString &token, const QString &user, const QString &address);

private:
    struct Session {
        QString user;
        QString address;
        QDateTime lastUse;
    };

    void dropIdle();

    const Clock &m_clock;
    QHash<QString, Session> m_sessions;
};

} // namespace kuv
