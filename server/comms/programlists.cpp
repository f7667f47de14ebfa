#include "server/comms/programlists.h"

#include "common/protocolcommand.h"
#include "common/protocolrunningprograms.h"
#include "server/comms/clientchannel.h"

namespace kuv {

namespace {

QByteArray command(ProtocolCommand::Id id, const QString &argument = QString())
{
    return ProtocolCommand{id, argument}.build();
}

} // namespace

ProgramLists::ProgramLists(ClientChannel &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    connect(&channel, &ClientChannel::replyReceived, this, &ProgramLists::onReply);
    m_endTaskRefresh.setSingleShot(true);
    connect(&m_endTaskRefresh, &QTimer::timeout, this, &ProgramLists::askForRunningPrograms);
}

void ProgramLists::addProgram(const QString &ip, const QString &label, const QString &directory,
                              const QString &fileName)
{
    m_channel.SendCommand(ip, ProtocolCommand::addProg(label, directory, fileName).build());
}

void ProgramLists::clearProgramList(const QString &ip)
{
    m_channel.SendCommand(ip, command(ProtocolCommand::Id::ClearProgList));
}

void ProgramLists::reloadProgramList(const QString &ip)
{
    m_channel.SendCommand(ip, command(ProtocolCommand::Id::ProgListReload));
}

void ProgramLists::listPrograms(const QString &ip)
{
    m_channel.SendCommand(ip, command(ProtocolCommand::Id::ProgListRunning));
}

bool ProgramLists::endTask(const QString &title)
{
    if (endTaskRunning())
        return false;
    m_endTaskStation = m_channel.currentStationAddress();
    m_channel.sendDatagram(m_endTaskStation, command(ProtocolCommand::Id::EndTask, title));
    m_endTaskRefresh.start(m_channel.delayMs(END_TASK_REFRESH_SECONDS));
    return true;
}

// The same station as the End Task, whatever commands went elsewhere meanwhile.
void ProgramLists::askForRunningPrograms()
{
    m_channel.sendDatagram(m_endTaskStation, command(ProtocolCommand::Id::ProgListRunning));
    Q_EMIT endTaskFinished();
}

// Any station's answer replaces the list; other datagrams are not replies.
void ProgramLists::onReply(const QByteArray &datagram, const QHostAddress &)
{
    const std::optional<ProtocolRunningPrograms> reply = ProtocolRunningPrograms::parse(datagram);
    if (!reply)
        return;
    // Stored before the signal, so the member already holds the new list when receivers run.
    m_running = reply->titles;
    Q_EMIT runningProgramsChanged(m_running);
}

} // namespace kuv
