#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace kuv {

class ClientChannel;

// The stations' program lists from the console: the selected station's allowed programs
// (Add Program, Clear All Client Allowed Program, Reload Client Program List), the programs
// running on it (List Program) and closing one of them (End Task). The running-program list
// is whatever station answered last.
class ProgramLists : public QObject
{
    Q_OBJECT
public:
    static constexpr double END_TASK_REFRESH_SECONDS = 2.0;

    explicit ProgramLists(ClientChannel &channel, QObject *parent = nullptr);

    // Each sends one command to the station at `ip` (the selected station's address) at
    // once, with the channel's status text.
    void addProgram(const QString &ip, const QString &label, const QString &directory,
                    const QString &fileName);
    void clearProgramList(const QString &ip);
    void reloadProgramList(const QString &ip);
    void listPrograms(const QString &ip);

    // Closes the program with window title `title` on the station a command last went to
    // and, two seconds later, asks that station for its running programs again; then
    // endTaskFinished. Returns at once; false, and nothing sent, while an End Task is still
    // under way.
    bool endTask(const QString &title);
    bool endTaskRunning() const { return m_endTaskRefresh.isActive(); }

    QStringList runningPrograms() const { return m_running; }

Q_SIGNALS:
    void runningProgramsChanged(const QStringList &titles);
    void endTaskFinished();

private:
    void onReply(const QByteArray &datagram, const QHostAddress &sender);
    void askForRunningPrograms();

    ClientChannel &m_channel;
    QStringList m_running;
    // The station an End Task went to, and the timer of its second command.
    QString m_endTaskStation;
    QTimer m_endTaskRefresh;
};

} // namespace kuv
