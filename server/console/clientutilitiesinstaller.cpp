#include "server/console/clientutilitiesinstaller.h"

#include "server/cafe/cafecore.h"
#include "server/console/clientlogintab.h"
#include "server/console/clientutilitiestab.h"
#include "server/console/frmmain.h"
#include "server/console/remotecommandsmenu.h"
#include "server/console/wakemenu.h"
#include "server/console/zonespanel.h"
#include "server/stations/stationgridmodel.h"

namespace kuv {

void installClientUtilities(frmMain &console, CafeCore &cafe)
{
    ClientLoginTab *stations = console.clientLoginTab();
    QWidget *page = console.tab(ConsoleTab::ClientUtilities);
    if (!stations)
        return;
    auto *tab = new ClientUtilitiesTab(cafe.remoteCommands(), cafe.securitySettings(),
                                       cafe.programLists(), cafe.channel(),
                                       [stations] { return stations->stations().currentStation(); },
                                       page);
    console.addPanel(ConsoleTab::ClientUtilities, tab);
    connectQuickAccess(*stations, cafe.remoteCommands(), [tab] { return tab->remoteControlScope(); });
    connectWakeItems(*stations, cafe.waker(), *cafe.context().prompter);
    console.addPanel(ConsoleTab::Administration,
                     new ZonesPanel(cafe.context(), &cafe.waker(), console.tab(ConsoleTab::Administration)));
}

} // namespace kuv
