#include "server/web/websessions.h"

#include "common/clock.h"

#include <QRandomGenerator>

namespace kuv {

namespace {

constexpr int TOKEN_WORDS = 8; // 256 bits

QString newToken()
{
    quint32 words[TOKEN_WORDS];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace

WebSessions::WebSessions(const Clock &clock)
    : m_clock(clock)
{
}

QString WebSessions::open(const QString &user, const QString &address)
{
    dropIdle();
    const QString token = newToken();
    m_sessions.insert(token, Session{user, address, m_clock.now()});
    return token;
}

bool WebSessions::resume(const QString &token, const QString &user, const QString &address)
{
    dropIdle();
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end() || found->user != user || found->address != address)
        return false;
    found->lastUse = m_clock.now();
    return true;
}

void WebSessions::dropIdle()
{
    const QDateTime now = m_clock.now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // An entry idle for exactly 1200 seconds goes, one at 1199 stays.
        if (it->lastUse.secsTo(now) >= IDLE_SECONDS)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

} // namespace kuv
