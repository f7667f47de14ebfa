#include "server/console/clientutilitiesinstaller.h"

#include "server/cafe/cafecore.h"
#include "server/console/clientlogintab.h"
#include "server/console/clientutilitiestab.h"
#include "server/console/frmmain.h"
#include "server/console/remotecommandsmenu.h"
#include "server/stations/stationgridmodel.h"

#include <QLayout>

void installClientUtilities(frmMain &console, CafeCore &cafe)
{
    ClientLoginTab *stations = console.clientLoginTab();
    QWidget *page = console.tab(ConsoleTab::ClientUtilities);
    if (!stations || !page || !page->layout())
        return;
    auto *tab = new ClientUtilitiesTab(cafe.remoteCommands(), cafe.securitySettings(),
                                       cafe.programLists(), cafe.channel(),
                                       [stations] { return stations->stations().currentStation(); },
                                       page);
    page->layout()->addWidget(tab);
    connectQuickAccess(*stations, cafe.remoteCommands(), [tab] { return tab->remoteControlScope(); });
}
