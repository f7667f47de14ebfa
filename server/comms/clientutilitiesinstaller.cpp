/*
 * Attaches the remote commands to the console in two places. One parent object holds the command,
 * settings and program-list operations, and the tab widget works on references to them. The
 * quick-access menu shares the same RemoteCommands instance and takes its remote-control scope
 * from the tab, so the tab has to exist before the menu is connected.
 */
#include "server/comms/clientutilitiesinstaller.h"

#include "server/comms/clientutilitiestab.h"
#include "server/comms/programlists.h"
#include "server/comms/remotecommands.h"
#include "server/comms/remotecommandsmenu.h"
#include "server/comms/securitysettings.h"
#include "server/core/frmmain.h"
#include "server/stations/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QLayout>

namespace {

// The operations live as long as the tab that calls them.
struct ClientUtilities : QObject
{
    ClientUtilities(ServerContext &context, ClientChannel &channel, StationOperations &operations,
                    QObject *parent)
        : QObject(parent)
        , commands(context, channel, operations)
        , settings(context, channel)
        , programs(channel)
    {
    }

    RemoteCommands commands;
    SecuritySettings settings;
    ProgramLists programs;
};

} // namespace

void installClientUtilities(frmMain &console, ServerContext &context, ClientChannel &channel,
                            StationOperations &operations)
{
    ClientLoginTab *stations = console.clientLoginTab();
    QWidget *page = console.tab(ConsoleTab::ClientUtilities);
    // Without the stations tab, the page or its layout nothing is created, and the quick-access
    // menu stays unconnected too.
    if (!stations || !page || !page->layout())
        return;
    auto *utilities = new ClientUtilities(context, channel, operations, page);
    // The current station is asked for through a callback, so each use sees the selection of that
    // moment.
    auto *tab = new ClientUtilitiesTab(utilities->commands, utilities->settings, utilities->programs,
                                       channel, [stations] { return stations->stations().currentStation(); },
                                       page);
    page->layout()->addWidget(tab);
    connectQuickAccess(*stations, utilities->commands, [tab] { return tab->remoteControlScope(); });
}
