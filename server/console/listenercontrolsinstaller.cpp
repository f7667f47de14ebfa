/*
 * Connects the café's listeners with the console window: it adds their controls as a panel and
 * supplies a connection counter.
 */
#include "server/console/listenercontrolsinstaller.h"

#include "server/cafe/cafecore.h"
#include "server/comms/server/listeners.h"
#include "server/comms/server/server.h"
#include "server/console/databaseconfigtab.h"
#include "server/console/frmmain.h"
#include "server/console/listenercontrols.h"

namespace kuv {

void installListenerControls(frmMain &console, CafeCore &cafe)
{
    Listeners &listeners = cafe.listeners();
    console.addPanel(ConsoleTab::Administration,
                     new ListenerControls(listeners, console.tab(ConsoleTab::Administration)));
    const Server &request = listeners.request();
    // The count is taken when the lambda is called. It holds a reference to the listener, which
    // must therefore live as long as the tab may ask.
    console.databaseConfigTab()->setConnectionCountSource(
        [&request] { return int(request.ConnectionCount()); });
}

} // namespace kuv
