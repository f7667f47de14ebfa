#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Refuses a second running copy of a program for the same program folder: the lock is
// held for the life of the process and released by the system if the process dies. Each
// program has a lock of its own, named after it, so the server and the upgrade tool do not
// refuse each other.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &programFolder,
                            const QString &programName = QStringLiteral("kuv"));

    // True when this process now holds the folder's lock; false when another copy does.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
