#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets (or, with nullptr, clears) an environment variable for the guard's lifetime and puts
// back what was there before.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char *name, const char *value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        if (value == nullptr)
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};
