#include "upgrade/upgradebackup.h"

#include "server/core/db/sqlrunner.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kuvupgrade {

namespace {

enum class Reserve { Made, Taken, Failed };

// Makes the empty file with owner-only rights before anything is written into it.
Reserve reserveFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return Reserve::Made;
    }
    const int code = errno;
    if (code == EEXIST)
        return Reserve::Taken;
    *error = QStringLiteral("Cannot create the backup copy %1: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(code)));
    return Reserve::Failed;
}

} // namespace

QString backupBaseName(const QString &databasePath, const QDateTime &when)
{
    return databasePath + QStringLiteral(".bak-")
        + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString backupDatabase(const QSqlDatabase &db, const QString &databasePath, const QDateTime &when,
                       QString *error)
{
    const QString base = backupBaseName(databasePath, when);
    for (int attempt = 0; attempt < BACKUP_NAME_ATTEMPTS; ++attempt) {
        const QString path
            = attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
        const Reserve reserved = reserveFile(path, error);
        if (reserved == Reserve::Taken)
            continue;
        if (reserved == Reserve::Failed)
            return {};
        // VACUUM INTO writes a consistent copy through the open connection, so rows that
        // the server left in the write-ahead log are in the copy too; it fills an empty file.
        QString why;
        if (!succeeded(kuv::runStatement(db, QStringLiteral("VACUUM INTO ?"), {path}), &why)) {
            QFile::remove(path);
            *error = QStringLiteral("Cannot write the backup copy %1: %2").arg(path, why);
            return {};
        }
        return path;
    }
    *error
        = QStringLiteral("Cannot find a free name for the backup copy beside %1").arg(databasePath);
    return {};
}

} // namespace kuvupgrade
