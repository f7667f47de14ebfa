#include "common/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// The lock lives in the runtime folder, not in the program folder, which may be read-only.
QString lockPathFor(const QString &programFolder, const QString &programName)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(QDir(programFolder).canonicalPath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return QDir(base).filePath(programName + QLatin1Char('-') + QString::fromLatin1(key)
                               + QStringLiteral(".lock"));
}

} // namespace

SingleInstance::SingleInstance(const QString &programFolder, const QString &programName)
    : m_lock(std::make_unique<QLockFile>(lockPathFor(programFolder, programName)))
{
    // The lock file also carries a native lock while held, so a running copy's lock is never
    // taken as stale; the lock of a copy that died is.
}

bool SingleInstance::acquire()
{
    return m_lock->tryLock(0);
}
