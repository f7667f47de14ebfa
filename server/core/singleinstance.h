#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Refuses a second running copy of the server for the same program folder: the lock is
// held for the life of the process and released by the system if the process dies.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &programFolder);

    // True when this process now holds the folder's lock; false when another copy does.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
