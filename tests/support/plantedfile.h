#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

// Files planted in a program folder with a chosen owner, as a customer (not root) or the
// administrator (root) would leave them. Only a test run as root can make a file of root's
// or give one away.
namespace PlantedFile {

// The user id of nobody: any user but root.
inline constexpr uid_t CUSTOMER_USER_ID = 65534;

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Writes `path` and, run as root, gives it to `ownerId`. False when the file cannot be
// written or the owner cannot be set; a test not run as root can only make its own files.
inline bool plant(const QString &path, uid_t ownerId)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    if (ownerId == ::geteuid())
        return true;
    return runningAsRoot() && ::chown(QFile::encodeName(path).constData(), ownerId, gid_t(-1)) == 0;
}

} // namespace PlantedFile
