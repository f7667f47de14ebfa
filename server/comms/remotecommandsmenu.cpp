/*
 * Enables the quick-access items of the Client Login tab's menu and ties them to RemoteCommands.
 * The selected station, the scope and the inputs are read at each click, not when connecting. The
 * handlers hold `tab` and `commands` by reference, so both must live while the actions can fire.
 */
#include "server/comms/remotecommandsmenu.h"

#include "server/comms/remotecommands.h"
#include "server/comms/sendmessagedialog.h"
#include "server/stations/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Looks the item up by object name; the result is null when the menu has none, and the callers
// then leave that item unconnected.
QAction *enabledItem(ClientLoginTab &tab, const QString &objectName)
{
    auto *action = tab.quickAccessMenu()->findChild<QAction *>(objectName);
    if (action)
        action->setEnabled(true);
    return action;
}

void connectSendMessage(ClientLoginTab &tab, RemoteCommands &commands, std::function<WalkScope()> scope)
{
    QAction *action = enabledItem(tab, u"mnuSendMessage"_s);
    if (!action)
        return;
    QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands, scope] {
        // An empty `scope` counts as the selected station only; calling an empty std::function
        // would throw.
        const WalkScope to = scope ? scope() : WalkScope::SelectedOnly;
        // Read before the dialog opens, so the text goes to the station named there even if the
        // selection moves meanwhile.
        const std::optional<PcRow> station = tab.stations().currentStation();
        if (to == WalkScope::SelectedOnly && !station)
            return;
        const QString name = station ? station->pcNo : QString();
        const std::optional<QString> text =
            SendMessageDialog::ask(to == WalkScope::All ? u"every station"_s : name, &tab);
        if (text)
            commands.SendMessage(*text, to, name);
    });
}

void connectAcknowledgeCall(ClientLoginTab &tab, RemoteCommands &commands)
{
    QAction *action = enabledItem(tab, u"mnuAcknowledgeCall"_s);
    if (!action)
        return;
    QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands] {
        if (const std::optional<PcRow> station = tab.stations().currentStation())
            commands.AcknowledgeCall(station->pcNo);
    });
}

} // namespace

void connectQuickAccess(ClientLoginTab &tab, RemoteCommands &commands, std::function<WalkScope()> scope)
{
    connectSendMessage(tab, commands, std::move(scope));
    connectAcknowledgeCall(tab, commands);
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
        QAction *action = enabledItem(tab, item.objectName);
        if (!action)
            continue;
        // Copied because the handler outlives the local `items` array.
        const QuickCommand command = item.command;
        QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands, command] {
            const std::optional<PcRow> station = tab.stations().currentStation();
            if (!station)
                return;
            commands.Send(command, station->id, tab.inputs());
            // Send() may have stopped a usage, so the stations are refreshed after it.
            tab.refreshStations();
        });
    }
}
