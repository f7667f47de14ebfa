#pragma once

class ClientLoginTab;
class RemoteCommands;

// Puts the quick-access menu's Enable Login, Restart, Refresh and Shutdown into service for
// the station selected in the Client Login tab.
void connectQuickAccess(ClientLoginTab &tab, RemoteCommands &commands);
