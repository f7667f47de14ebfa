#pragma once

#include <QString>

// Refuses a second running copy of a program for the same program folder, whoever starts
// it: the lock is an flock() on the file "<program>.lock" in the program folder, held for
// the life of the process and let go by the system when the process ends, however it ends.
// Each program has a lock of its own, named after it, so the server and the upgrade tool do
// not refuse each other.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &programFolder,
                            const QString &programName = QStringLiteral("kuv"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the folder's lock; false when another copy does, or
    // when the lock file can be neither created nor opened (error() tells why).
    bool acquire();
    QString error() const { return m_error; }
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};
