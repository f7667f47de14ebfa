#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kuvclient {

// The processes of the customers' user (StationOptions::customerUser): between two customers
// every one of them ends, whatever it is called or renamed itself to, however it forked or
// left its session (setsid), so nothing of a customer outlives the usage. The kernel's owner
// of each process decides, never what a window says. Only a user of people's accounts is
// taken (uid FIRST_PERSON_UID up to LAST_PERSON_UID, not the station's own): the station
// never signals root, a daemon or itself.
class CustomerSession
{
public:
    static constexpr uint FIRST_PERSON_UID = 1000;
    static constexpr uint LAST_PERSON_UID = 59999;
    // Rounds of stopping before the kill: a program that forks as fast as it can is stopped
    // with its children before any of them is killed.
    static constexpr int STOP_ROUNDS = 200;

    // `user` empty: no customer user, nothing is ever ended.
    explicit CustomerSession(const QString &user);

    // The customer user's number, when it names a person's account; why not in `why`.
    static std::optional<uint> personUid(const QString &user, QString *why = nullptr);

    std::optional<uint> uid() const { return m_uid; }
    QString user() const { return m_user; }
    // Why a named user is not taken ("" when it is, or none was named).
    QString refusal() const { return m_refusal; }

    // The processes of the customer user now, never this program or what started it.
    QList<qint64> processes() const;
    // Stops every process of the user, again until no new one appears, then kills them all.
    // How many it ended.
    int end() const;

    // The owner of a process; nothing once it has gone.
    static std::optional<uint> ownerOf(qint64 pid);

private:
    QString m_user;
    std::optional<uint> m_uid;
    QString m_refusal;
};

} // namespace kuvclient
