#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kuvupdater {

// The station program as the updater runs it: started as a child process whose output goes
// to the updater's own, ended with a polite request and, when that is not heard, by force.
class ClientProgramRunner : public QObject
{
    Q_OBJECT
public:
    // How long the station program has to end by itself before it is killed.
    static constexpr int END_WAIT_MS = 5000;

    ClientProgramRunner(QString program, QStringList arguments, QObject *parent = nullptr);
    ~ClientProgramRunner() override;

    // STARTCLIENTPROG: starts the program unless it runs already.
    void start();
    // RESTARTCLIENTPROG: ends the program if it runs, then starts it.
    void restart();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

Q_SIGNALS:
    void started(qint64 processId);
    void ended();

private:
    void onFinished();

    QString m_program;
    QStringList m_arguments;
    QProcess m_process;
    bool m_startWhenEnded = false;
};

} // namespace kuvupdater
