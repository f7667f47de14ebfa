#pragma once

#include "server/comms/clientchannel.h"

#include <functional>

namespace kuv {

class ClientLoginTab;
class RemoteCommands;

// Puts the quick-access menu's Enable Login, Restart, Refresh, Shutdown, "Send Message..."
// and "Acknowledge Call" into service for the station selected in the Client Login tab. A
// message goes to every station when `scope` (the Client Utilities "All" box) says so.
void connectQuickAccess(ClientLoginTab &tab, RemoteCommands &commands,
                        std::function<WalkScope()> scope);

} // namespace kuv
