#include "updater/clientprogramrunner.h"

#include <QLoggingCategory>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace kuvupdater {

Q_LOGGING_CATEGORY(lcRunner, "kuvupdater.client")

ClientProgramRunner::ClientProgramRunner(QString program, QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // However the updater ends, the station program it started is told to end with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&m_process, &QProcess::finished, this, &ClientProgramRunner::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcRunner).noquote() << "station program" << m_program
                                          << "not started:" << m_process.errorString();
            m_startWhenEnded = false;
        }
    });
}

// The station program does not outlive its updater's care: it is ended with it.
ClientProgramRunner::~ClientProgramRunner()
{
    if (!isRunning())
        return;
    m_process.disconnect(this);
    m_process.terminate();
    if (!m_process.waitForFinished(END_WAIT_MS))
        m_process.kill();
    m_process.waitForFinished(END_WAIT_MS);
}

void ClientProgramRunner::start()
{
    if (isRunning()) {
        qCInfo(lcRunner) << "station program runs already";
        return;
    }
    m_process.start(m_program, m_arguments);
    if (m_process.waitForStarted()) {
        qCInfo(lcRunner).noquote() << "station program started, process" << m_process.processId();
        Q_EMIT started(m_process.processId());
    }
}

void ClientProgramRunner::restart()
{
    if (!isRunning()) {
        start();
        return;
    }
    m_startWhenEnded = true;
    const qint64 ending = m_process.processId();
    m_process.terminate();
    // Only the process asked to end is killed, never the one started after it.
    QTimer::singleShot(END_WAIT_MS, &m_process, [this, ending] {
        if (isRunning() && m_process.processId() == ending)
            m_process.kill();
    });
}

void ClientProgramRunner::onFinished()
{
    qCInfo(lcRunner) << "station program ended";
    Q_EMIT ended();
    if (m_startWhenEnded) {
        m_startWhenEnded = false;
        start();
    }
}

} // namespace kuvupdater
