#include "server/comms/remotecommandsmenu.h"

#include "server/comms/remotecommands.h"
#include "server/stations/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

void connectQuickAccess(ClientLoginTab &tab, RemoteCommands &commands)
{
    const struct {
        QString objectName;
        QuickCommand command;
    } items[] = {
        {u"mnuEnableLogin"_s, QuickCommand::EnableLogin},
        {u"mnuRestart"_s, QuickCommand::Restart},
        {u"mnuRefresh"_s, QuickCommand::Refresh},
        {u"mnuShutdown"_s, QuickCommand::Shutdown},
    };
    for (const auto &item : items) {
        auto *action = tab.quickAccessMenu()->findChild<QAction *>(item.objectName);
        if (!action)
            continue;
        action->setEnabled(true);
        const QuickCommand command = item.command;
        QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands, command] {
            const std::optional<PcRow> station = tab.stations().currentStation();
            if (!station)
                return;
            commands.Send(command, station->id, tab.inputs());
            tab.refreshStations();
        });
    }
}
