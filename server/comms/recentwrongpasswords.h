#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

namespace kuv {

// Which station addresses have just sent a wrong password for which member name, for a few
// minutes: the request queue makes their next logins for that name wait behind one another
// and go after everybody else's. Only the order depends on it, never a verdict. Bounded: past
// MOST_PAIRS the expired pairs go, and when none has, all of them.
class RecentWrongPasswords
{
public:
    static constexpr qint64 REMEMBERED_MS = 10 * 60 * 1000;
    static constexpr int MOST_PAIRS = 4096;

    void note(const QString &member, const QString &address);
    void forget(const QString &member, const QString &address);
    bool guessedRecently(const QString &member, const QString &address) const;

private:
    static QString keyOf(const QString &member, const QString &address);
    void makeRoom();

    QHash<QString, QDeadlineTimer> m_until;
};

} // namespace kuv
