#include "server/console/remotecommandsmenu.h"

#include "server/comms/remotecommands.h"
#include "server/console/sendmessagedialog.h"
#include "server/console/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QAction>
#include <QMenu>

namespace kuv {

using namespace Qt::StringLiterals;

namespace {

QAction *enabledItem(ClientLoginTab &tab, QuickAccessItem item)
{
    QAction *action = tab.menuItem(item);
    if (action)
        action->setEnabled(true);
    return action;
}

void connectSendMessage(ClientLoginTab &tab, RemoteCommands &commands, std::function<WalkScope()> scope)
{
    QAction *action = enabledItem(tab, QuickAccessItem::SendMessage);
    if (!action)
        return;
    // `commands` is the context object, so the connection ends with it; the tab is held by
    // reference and must outlive the connection.
    QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands, scope] {
        const WalkScope to = scope ? scope() : WalkScope::SelectedOnly;
        const std::optional<PcRow> station = tab.stations().currentStation();
        // A message to every station needs no selection; `name` is then empty if none is selected.
        if (to == WalkScope::SelectedOnly && !station)
            return;
        const QString name = station ? station->pcNo : QString();
        // The station's name was copied before the dialog opened, so a selection that changes
        // meanwhile does not redirect the message.
        const std::optional<QString> text =
            SendMessageDialog::ask(to == WalkScope::All ? u"every station"_s : name, &tab);
        if (text)
            commands.SendMessage(*text, to, name);
    });
}

void connectAcknowledgeCall(ClientLoginTab &tab, RemoteCommands &commands)
{
    QAction *action = enabledItem(tab, QuickAccessItem::AcknowledgeCall);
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
        QuickAccessItem item;
        QuickCommand command;
    } items[] = {
        {QuickAccessItem::EnableLogin, QuickCommand::EnableLogin},
        {QuickAccessItem::Restart, QuickCommand::Restart},
        {QuickAccessItem::Refresh, QuickCommand::Refresh},
        {QuickAccessItem::Shutdown, QuickCommand::Shutdown},
    };
    for (const auto &item : items) {
        QAction *action = enabledItem(tab, item.item);
        if (!action)
            continue;
        // Copied because the lambda outlives the local array that `item` refers to.
        const QuickCommand command = item.command;
        QObject::connect(action, &QAction::triggered, &commands, [&tab, &commands, command] {
            const std::optional<PcRow> station = tab.stations().currentStation();
            if (!station)
                return;
            // These commands address the station by its id, while messages and acknowledgements
            // use its PCNO.
            commands.Send(command, station->id, tab.inputs());
            tab.refreshStations();
        });
    }
}

} // namespace kuv
