/*
 * Keeps the sessions in a hash under their random ids and ages them by the clock passed in. There
 * is no timer: open() and resume() first drop whatever has been idle too long, so an expired
 * session goes at the next such call.
 */
#include "server/web/api/apisessions.h"

#include "common/clock.h"

#include <QRandomGenerator>

namespace kuv {

namespace {

constexpr int TOKEN_WORDS = 8; // 256 bits

} // namespace

ApiSessions::ApiSessions(const Clock &clock)
    : m_clock(clock)
{
    bool ok = false;
    const qint64 idle = qEnvironmentVariableIntValue(IDLE_VARIABLE, &ok);
    // An unset, non-numeric, zero or negative value keeps the default.
    if (ok && idle > 0)
        m_idleSeconds = idle;
}

QByteArray ApiSessions::randomToken()
{
    quint32 words[TOKEN_WORDS];
    QRandomGenerator::system()->fillRange(words);
    // Eight words of 4 bytes are 32 bytes, written as 64 hex digits.
    return QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
}

QByteArray ApiSessions::open(const QString &user)
{
    dropIdle();
    const QByteArray id = randomToken();
    m_sessions.insert(id, Session{user, randomToken(), m_clock.now()});
    return id;
}

const ApiSessions::Session *ApiSessions::resume(const QByteArray &id)
{
    dropIdle();
    const auto found = m_sessions.find(id);
    if (id.isEmpty() || found == m_sessions.end())
        return nullptr;
    found->lastUse = m_clock.now();
    // The pointer holds only until the hash next changes, so callers must not keep it.
    return &found.value();
}

void ApiSessions::close(const QByteArray &id)
{
    m_sessions.remove(id);
}

void ApiSessions::dropIdle()
{
    const QDateTime now = m_clock.now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // The limit itself counts as expired: with the default, 1200 seconds of idleness end the
        // session and 1199 do not.
        if (it->lastUse.secsTo(now) >= m_idleSeconds)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

} // namespace kuv
