#pragma once

// One of the built programs run as a separate process for a whole-program test: its
// standard error is collected as it arrives, so a test can wait for a line.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include "support/testpaths.h"

#include <csignal>

inline QString builtProgram(const QString &relativePath)
{
    return kuvBinaryDir() + QLatin1Char('/') + relativePath;
}

class ProgramProcess
{
public:
    static constexpr int DEFAULT_WAIT_MS = 20000;

    // `launcher`: a program and its arguments that run the built one (e.g. prlimit).
    ProgramProcess(const QString &relativePath, const QStringList &arguments,
                   const QProcessEnvironment &extraEnvironment = {},
                   const QStringList &launcher = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &key : extraEnvironment.keys())
            env.insert(key, extraEnvironment.value(key));
        m_process.setProcessEnvironment(env);
        if (launcher.isEmpty()) {
            m_process.setProgram(builtProgram(relativePath));
            m_process.setArguments(arguments);
        } else {
            m_process.setProgram(launcher.first());
            m_process.setArguments(launcher.mid(1) + QStringList{builtProgram(relativePath)} + arguments);
        }
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_stdout += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        });
        m_process.start();
    }

    ~ProgramProcess()
    {
        // The wait ends the process while m_stderr and m_stdout still exist: the handlers append
        // to them, and they are destroyed before m_process.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool started() { return m_process.waitForStarted(5000); }

    // Waits, keeping events flowing, until standard error holds `text`.
    bool waitForStderr(const QString &text, int timeoutMs = DEFAULT_WAIT_MS)
    {
        return waitUntil([&] { return m_stderr.contains(text); }, timeoutMs);
    }

    // The exit status, or -1 when the program did not end in time.
    int waitForExit(int timeoutMs = DEFAULT_WAIT_MS)
    {
        if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        drain();
        // A program that calls exit(3) gives 3, and one ended by a crash or a killing signal gives
        // -2. After the -1 above the program is still running.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    void sendSignal(int signalNumber)
    {
        // processId() is 0 when no process runs, and kill() with pid 0 would signal the test's own
        // process group.
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), signalNumber);
    }

    // Writes to the program's standard input (a dry-run station reads its script there).
    void writeInput(const QByteArray &bytes)
    {
        // write() only buffers, so the wait pushes the bytes out without an event loop. Standard
        // input stays open afterwards.
        m_process.write(bytes);
        m_process.waitForBytesWritten(DEFAULT_WAIT_MS);
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    QString standardError()
    {
        drain();
        return m_stderr;
    }
    QString standardOutput()
    {
        drain();
        return m_stdout;
    }

    template<typename Condition>
    static bool waitUntil(Condition condition, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            // The condition is tested before the deadline, so one that already holds succeeds even
            // with a timeout of 0.
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        return true;
    }

private:
    // Each read empties QProcess's buffer, so the handlers do not add the same text again.
    void drain()
    {
        m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
        m_stdout += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    }

    QProcess m_process;
    QString m_stderr;
    QString m_stdout;
};
