#include "server/comms/remotecommands.h"

#include "common/protocolcommand.h"
#include "common/protocolmessage.h"
#include "common/protocolupdatercommand.h"
#include "server/comms/consolewalk.h"
#include "server/core/activitylog.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"

#include <QDir>
#include <QFileInfo>

namespace kuv {

using namespace Qt::StringLiterals;

namespace {

QByteArray stationCommand(ProtocolCommand::Id id)
{
    return ProtocolCommand{id, {}}.build();
}

QByteArray updaterCommand(ProtocolUpdaterCommand::Id id)
{
    return ProtocolUpdaterCommand{id}.build();
}

struct QuickItem {
    ProtocolCommand::Id command;
    QString logText;
};

QuickItem quickItem(QuickCommand command)
{
    // Shutdown leaves the switch and is returned below it, so the function returns a value on
    // every path.
    switch (command) {
    case QuickCommand::EnableLogin:
        return {ProtocolCommand::Id::LoginEnable, u"Enable login Computer -> "_s};
    case QuickCommand::Restart:
        return {ProtocolCommand::Id::Restart, u"Restart Computer -> "_s};
    case QuickCommand::Refresh:
        return {ProtocolCommand::Id::Refresh, u"Refresh Computer -> "_s};
    case QuickCommand::Shutdown:
        break;
    }
    return {ProtocolCommand::Id::Shutdown, u"Shutdown Computer -> "_s};
}

} // namespace

const QList<ControlEntry> &controlEntries()
{
    using Cmd = ProtocolCommand::Id;
    using Upd = ProtocolUpdaterCommand::Id;
    // Built on the first call and kept until the program ends, so a reference to an entry stays
    // valid through a walk's waits. SendControl() takes a position in this list, so a list shown
    // to the operator must keep the same order.
    static const QList<ControlEntry> entries = {
        {u"Shutdown client computer"_s, stationCommand(Cmd::Shutdown), PortId::ClientCommand,
         u"Shutdown"_s, {}},
        {u"Restart client computer"_s, stationCommand(Cmd::Restart), PortId::ClientCommand,
         u"Restart"_s, {}},
        {u"Freeze client computer"_s, stationCommand(Cmd::FreezeAllWindow), PortId::ClientCommand,
         u"Freeze"_s, {}},
        {u"UnFreeze client computer"_s, stationCommand(Cmd::UnfreezeAllWindow),
         PortId::ClientCommand, u"Freeze"_s, {}},
        {u"Restart client program"_s, updaterCommand(Upd::RestartClientProg), PortId::Updater,
         u"Restarting client program"_s, {}},
        {u"Start client program"_s, updaterCommand(Upd::StartClientProg), PortId::Updater,
         u"Starting client program"_s, {}},
        {u"Update client program"_s, updaterCommand(Upd::UpdateClientProg), PortId::Updater,
         u"Updating client program"_s, u"client.exe"_s},
        {u"Update client screensaver"_s, updaterCommand(Upd::UpdateClientScreen), PortId::Updater,
         u"Updating client screensaver"_s, u"bg.jpg"_s},
        {u"Update client animation"_s, updaterCommand(Upd::UpdateClientAnima), PortId::Updater,
         u"Updating client animation"_s, u"flash.swf"_s},
    };
    return entries;
}

RemoteCommands::RemoteCommands(ServerContext &context, ClientChannel &channel,
                               StationOperations &operations, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_channel(channel)
    , m_operations(operations)
{
}

StationWalk *RemoteCommands::SendControl(int index, WalkScope scope, const QString &selectedName)
{
    return startControl(index, scope == WalkScope::All ? u"All"_s : selectedName,
                        [&](const WalkCommand &command) {
                            return startConsoleWalk(m_context, m_channel, command, scope, selectedName);
                        });
}

StationWalk *RemoteCommands::SendControlTo(int index, const QList<StationAddress> &stations,
                                           const QString &toWhom)
{
    return startControl(index, toWhom, [&](const WalkCommand &command) {
        return m_channel.WalkStations(stations, command);
    });
}

StationWalk *RemoteCommands::startControl(int index, const QString &toWhom,
                                          const std::function<StationWalk *(const WalkCommand &)> &start)
{
    if (index < 0 || index >= controlEntries().size() || m_channel.walkRunning())
        return nullptr;
    const ControlEntry &entry = controlEntries().at(index);
    StationWalk *walk = nullptr;
    // Only the walk's own datagrams go to the entry's port: a start or a lock sent by a web
    // request while the walk runs still reaches the station program.
    if (requiredFileExists(entry)) {
        m_context.log->LogWindow(u"Send Control -> "_s + entry.listText + u" -> "_s + toWhom);
        walk = start(WalkCommand{entry.command, entry.statusLabel, entry.port});
    }
    m_channel.setRemotePort(PortId::ClientCommand);
    return walk;
}

bool RemoteCommands::requiredFileExists(const ControlEntry &entry)
{
    if (entry.requiredFile.isEmpty())
        return true;
    // isFile() is false for a folder of that name too, so only an existing file lets the update go
    // out.
    if (QFileInfo(QDir(m_context.programFolder).filePath(entry.requiredFile)).isFile())
        return true;
    m_context.prompter->tell(u"File "_s + entry.requiredFile + u" does not exist!"_s, QString(),
                             Prompter::Icon::Exclamation);
    return false;
}

void RemoteCommands::Send(QuickCommand command, qint64 stationId, const ConsoleInputs &inputs)
{
    // The row is read at the time of the click, so the address and usage state are current; a
    // station that cannot be read ends the call with nothing sent or logged.
    const Result<PcRow> station = PcTable::read(m_context.cafe, stationId);
    if (!station)
        return;
    const QuickItem item = quickItem(command);
    const QByteArray datagram = stationCommand(item.command);
    if (command == QuickCommand::Shutdown) {
        // Stopping charges the usage and locks the station before it goes down.
        if (station->inUse())
            m_operations.StopStation(stationId, inputs);
        // The reload is switched off just for the duration of SendCommand(); a running usage has
        // been stopped before this point.
        Q_EMIT programListReloadEnabledChanged(false);
        m_channel.SendCommand(station->ip, datagram);
        Q_EMIT programListReloadEnabledChanged(true);
    } else {
        if (station->inUse())
            return;
        m_channel.SetStationButtons(ButtonState::Disabled);
        m_channel.SendCommand(station->ip, datagram);
        m_channel.SetStationButtons(ButtonState::Enabled);
    }
    // Enable Login, Restart or Refresh on a station in use has returned above, so it leaves no log
    // line.
    m_context.log->LogWindow(item.logText + station->pcNo);
}

StationWalk *RemoteCommands::SendMessage(const QString &text, WalkScope scope,
                                         const QString &selectedName)
{
    const QString sender = m_context.session ? m_context.session->userName : ConsoleSession::NOBODY;
    const std::optional<QByteArray> datagram = ProtocolMessage{sender, text}.build();
    if (!datagram || m_channel.walkRunning())
        return nullptr;
    m_context.log->LogWindow(u"Send Message -> "_s + (scope == WalkScope::All ? u"All"_s : selectedName));
    const WalkCommand command{*datagram, u"Sending message"_s, PortId::ClientCommand};
    return startConsoleWalk(m_context, m_channel, command, scope, selectedName);
}

void RemoteCommands::AcknowledgeCall(const QString &pcNo)
{
    // `calls` may be null. The line is logged only when acknowledge() returns true for the
    // station.
    if (m_context.calls && m_context.calls->acknowledge(pcNo))
        m_context.log->LogWindow(u"Call acknowledged -> "_s + pcNo);
}

} // namespace kuv
