#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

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
    static constexpr double END_TASK_WAIT_SECONDS = 2.0;

    explicit ProgramLists(ClientChannel &channel, QObject *parent = nullptr);

    // Each sends one command to the station at `ip` (the selected station's address), with
    // the channel's wait, status text and tick handling.
    void addProgram(const QString &ip, const QString &label, const QString &directory,
                    const QString &fileName);
    void clearProgramList(const QString &ip);
    void reloadProgramList(const QString &ip);
    void listPrograms(const QString &ip);

    // Closes the program with window title `title` on the station a command last went to,
    // then asks it for its running programs again.
    void endTask(const QString &title);

    QStringList runningPrograms() const { return m_running; }

Q_SIGNALS:
    void runningProgramsChanged(const QStringList &titles);

private:
    void onReply(const QByteArray &datagram, const QHostAddress &sender);

    ClientChannel &m_channel;
    QStringList m_running;
};

} // namespace kuv
