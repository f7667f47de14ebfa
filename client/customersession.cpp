#include "customersession.h"

#include "client/customerprograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace kuvclient {

using namespace Qt::StringLiterals;

CustomerSession::CustomerSession(const QString &user)
    : m_user(user)
{
    if (!user.isEmpty())
        m_uid = personUid(user, &m_refusal);
}

std::optional<uint> CustomerSession::personUid(const QString &user, QString *why)
{
    const QByteArray name = user.toLocal8Bit();
    const passwd *entry = ::getpwnam(name.constData());
    QString refusal;
    if (!entry)
        refusal = u"no such user"_s;
    else if (entry->pw_uid < FIRST_PERSON_UID || entry->pw_uid > LAST_PERSON_UID)
        refusal = u"uid "_s + QString::number(entry->pw_uid) + u" is not a person's account"_s;
    else if (entry->pw_uid == ::getuid())
        refusal = u"it is the station program's own user"_s;
    if (why)
        *why = refusal;
    if (!refusal.isEmpty())
        return std::nullopt;
    return uint(entry->pw_uid);
}

std::optional<uint> CustomerSession::ownerOf(qint64 pid)
{
    // The real user: a set-user-id program the customer started (passwd, su) stays theirs.
    QFile status(u"/proc/"_s + QString::number(pid) + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
            return ok ? std::optional<uint>(uid) : std::nullopt;
        }
    }
    return std::nullopt;
}

QList<qint64> CustomerSession::processes() const
{
    if (!m_uid)
        return {};
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> kept = CustomerPrograms::ancestorsOf(self);
    kept.append(self);
    QList<qint64> found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && !kept.contains(pid) && ownerOf(pid) == m_uid)
            found.append(pid);
    }
    return found;
}

int CustomerSession::end() const
{
    // A stopped process can neither catch the kill nor fork: stop them all first, the
    // children a forking one made meanwhile included, then kill the lot.
    QSet<qint64> stopped;
    for (int round = 0; round < STOP_ROUNDS; ++round) {
        bool more = false;
        for (const qint64 pid : processes()) {
            if (!stopped.contains(pid)) {
                ::kill(pid_t(pid), SIGSTOP);
                stopped.insert(pid);
                more = true;
            }
        }
        if (!more)
            break;
    }
    for (const qint64 pid : std::as_const(stopped)) {
        // A number that went to another user's new process meanwhile is let go on.
        ::kill(pid_t(pid), ownerOf(pid) == m_uid ? SIGKILL : SIGCONT);
    }
    return int(stopped.size());
}

} // namespace kuvclient
