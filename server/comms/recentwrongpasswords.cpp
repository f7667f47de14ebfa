#include "server/comms/recentwrongpasswords.h"

namespace kuv {

QString RecentWrongPasswords::keyOf(const QString &member, const QString &address)
{
    // A name cannot hold a newline: the field separators of a request end it before.
    return member + QLatin1Char('\n') + address;
}

void RecentWrongPasswords::note(const QString &member, const QString &address)
{
    if (m_until.size() >= MOST_PAIRS)
        makeRoom();
    m_until.insert(keyOf(member, address), QDeadlineTimer(REMEMBERED_MS));
}

void RecentWrongPasswords::forget(const QString &member, const QString &address)
{
    m_until.remove(keyOf(member, address));
}

bool RecentWrongPasswords::guessedRecently(const QString &member, const QString &address) const
{
    const auto found = m_until.constFind(keyOf(member, address));
    return found != m_until.constEnd() && !found->hasExpired();
}

void RecentWrongPasswords::makeRoom()
{
    m_until.removeIf([](const auto &entry) { return entry.value().hasExpired(); });
    if (m_until.size() >= MOST_PAIRS)
        m_until.clear();
}

} // namespace kuv
