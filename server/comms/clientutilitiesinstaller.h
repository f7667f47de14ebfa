#pragma once

class ClientChannel;
class StationOperations;
class frmMain;
struct ServerContext;

// Puts the remote commands into the console: the "Client Utilities" tab's controls and the
// quick-access menu's Enable Login, Restart, Refresh and Shutdown. The console owns what is
// made here.
void installClientUtilities(frmMain &console, ServerContext &context, ClientChannel &channel,
                            StationOperations &operations);
