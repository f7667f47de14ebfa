#include "common/singleinstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Readable by every user, so that a copy started by another user (a desktop session beside
// the service) can open it to test the lock even where it may not write the folder.
constexpr mode_t LOCK_FILE_MODE = 0644;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, const QString &programName)
    : m_path(QDir(programFolder).filePath(programName + QStringLiteral(".lock")))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the lock; the file stays for the next copy
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, LOCK_FILE_MODE);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = m_path + QStringLiteral(": ") + systemError();
        return false;
    }
    // A lock on the open file itself: another copy of this program holding it, from whatever
    // session and by whatever user, keeps this one out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno == EWOULDBLOCK ? QString() : m_path + QStringLiteral(": ") + systemError();
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
